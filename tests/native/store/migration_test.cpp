// Projects stored whole by earlier versions become their cards once, in
// place: a process killed at any step leaves the old value or the new
// cards whole, and a workspace from every earlier build opens.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "kv_store.h"
#include "page_keys.h"
#include "project_layout.h"
#include "store_test_support.h"

namespace fs = std::filesystem;
using namespace tessaryn;
using namespace tessaryn::store;
using store_test::TempDir;

namespace {

std::unique_ptr<KvStore> openAt(const fs::path& path) {
  Opening opening;
  auto db = KvStore::open(path, opening);
  EXPECT_EQ(opening.kind, Opening::Kind::opened) << opening.reason;
  return db;
}

Lookup lookup(const KvStore& db) {
  return [&db](const std::string& key) { return db.get(key); };
}

// Two cards under one id, one without: each gets a key of its own.
const std::string kRoman =
    R"([{"id":"c_1","t":"Un « été » 😀","full":"<div>a</div>","hist":[{"ts":1,"full":"<div>v</div>"}]},)"
    R"({"id":"c_1","t":"Deux","full":""},{"t":"Trois","hist":[]},"pas une carte"])";
const std::string kEssai = R"([{"id":"e","t":"Essai","s":"[ÉCRIT]"}])";
const std::string kBroken = R"([{"id":"x",)";

void seed(const fs::path& path) {
  auto db = openAt(path);
  ASSERT_TRUE(db->set(keys::oldProjectKey("roman.js"), kRoman));
  ASSERT_TRUE(db->set(keys::oldProjectKey("essai.js"), kEssai));
  ASSERT_TRUE(db->set(keys::oldProjectKey("casse.js"), kBroken));
}

// Each project is whole in one layout or the other (or both, equal).
void expectWhole(const KvStore& db, const std::string& file, const std::string& value) {
  auto old = db.get(keys::oldProjectKey(file));
  auto cards = assembleProject(lookup(db), file);
  ASSERT_TRUE(old || cards) << file << ": neither layout";
  if (old) {
    EXPECT_EQ(*old, value) << file;
  }
  if (cards) {
    EXPECT_EQ(*cards, layoutOf(file, value)->expected) << file;
  }
}

}  // namespace

TEST(Migration, EachProjectBecomesItsCardsAndReadsBackAsItWas) {
  TempDir dir;
  seed(dir.db());
  auto db = openAt(dir.db());
  EXPECT_EQ(migrateProjects(*db), std::vector<std::string>{"casse.js"});
  EXPECT_FALSE(db->get(keys::oldProjectKey("roman.js")));
  EXPECT_EQ(db->get(keys::oldProjectKey("casse.js")), kBroken) << "a value that is not a card list stays as it was";
  auto roman = nlohmann::json::parse(*assembleProject(lookup(*db), "roman.js"));
  ASSERT_EQ(roman.size(), 4u);
  std::set<std::string> ids;
  for (const auto& card : roman) ids.insert(card["id"].get<std::string>());
  EXPECT_EQ(ids.size(), 4u) << "every card has an id of its own";
  EXPECT_EQ(roman[0]["hist"][0]["full"], "<div>v</div>");
  EXPECT_EQ(roman[0]["t"], "Un « été » 😀");
  EXPECT_EQ(*db->get(keys::cardKey("essai.js", "e")), R"({"id":"e","t":"Essai","s":"[ÉCRIT]"})");
  EXPECT_EQ(nlohmann::json::parse(*db->get(std::string(keys::kUncounted))).size(), 2u) << "left for the page to count";
  EXPECT_EQ(migrateProjects(*db), std::vector<std::string>{"casse.js"}) << "nothing more the second time";
}

// The process is killed (SIGKILL) at each step of the conversion in turn;
// the next start finds every project whole and finishes the work.
TEST(Migration, AProcessKilledAtAnyStepLeavesOneLayoutWhole) {
  for (const char* step : {"written", "checked", "removed"}) {
    for (int occurrence = 1; occurrence <= 2; ++occurrence) {
      SCOPED_TRACE(std::string(step) + " #" + std::to_string(occurrence));
      TempDir dir;
      seed(dir.db());
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        int seen = 0;
        Opening opening;
        auto db = KvStore::open(dir.db(), opening);
        migrateProjects(*db, [&](const char* at) {
          if (std::string(at) == step && ++seen == occurrence) raise(SIGKILL);
        });
        _exit(3);  // the step was never reached
      }
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      auto db = openAt(dir.db());
      expectWhole(*db, "roman.js", kRoman);
      expectWhole(*db, "essai.js", kEssai);
      EXPECT_EQ(migrateProjects(*db), std::vector<std::string>{"casse.js"});
      expectWhole(*db, "roman.js", kRoman);
      expectWhole(*db, "essai.js", kEssai);
      EXPECT_FALSE(db->get(keys::oldProjectKey("roman.js")));
      EXPECT_FALSE(db->get(keys::oldProjectKey("essai.js")));
    }
  }
}

// A project stored as pieces by the previous build, converted in place.
TEST(Migration, AWorkspaceOfThePiecesBuildOpensWithItsProjectsAsCards) {
  TempDir dir;
  fs::create_directories(dir.db().parent_path());
  fs::copy_file(fs::path(STORE_FIXTURES) / "workspace-pieces.db", dir.db());
  auto db = openAt(dir.db());
  const auto old = *db->get(keys::oldProjectKey("roman.js"));
  EXPECT_GT(db->pieces(keys::oldProjectKey("roman.js"))->size(), 2u);
  EXPECT_TRUE(migrateProjects(*db).empty());
  auto cards = nlohmann::json::parse(*assembleProject(lookup(*db), "roman.js"));
  auto before = nlohmann::json::parse(old);
  ASSERT_EQ(cards.size(), before.size());
  for (size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(cards[i]["full"], before[i].value("full", nlohmann::json())) << i;
    EXPECT_EQ(cards[i]["hist"], before[i].value("hist", nlohmann::json())) << i;
  }
  EXPECT_NE(cards[3]["id"], cards[1]["id"]) << "the repeated id is made unique";
  EXPECT_EQ(assembleProject(lookup(*db), "vide.js"), "[]");
  EXPECT_EQ(db->get(keys::notesKey("roman.js")), R"([{"t":"note"}])");
}

// The first release's one-row-per-key workspace: upgraded, then converted.
TEST(Migration, AWorkspaceOfTheFirstBuildOpensWithItsProjectsAsCards) {
  TempDir dir;
  fs::create_directories(dir.db().parent_path());
  fs::copy_file(fs::path(STORE_FIXTURES) / "workspace-v1.db", dir.db());
  auto db = openAt(dir.db());
  std::map<std::string, std::string> old;
  for (const auto& info : db->list())
    if (info.key.starts_with(keys::kProjectPrefix)) old[info.key.substr(keys::kProjectPrefix.size())] = *db->get(info.key);
  ASSERT_FALSE(old.empty());
  EXPECT_TRUE(migrateProjects(*db).empty());
  for (const auto& [file, value] : old) EXPECT_EQ(assembleProject(lookup(*db), file), layoutOf(file, value)->expected) << file;
}
