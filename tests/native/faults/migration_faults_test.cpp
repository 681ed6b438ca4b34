// Every I/O step of the conversion of projects stored whole into their cards
// fails once: for N = 1, 2, … until a run meets no fault, the Nth read,
// write, sync, truncate or lock fails (or the power is cut there) while
// migrateProjects runs. The workspace is then reopened without faults and
// checked: it opens for writing and is sound, every project is whole in one
// layout (the old value byte for byte, or cards that assemble to it, both
// only when the conversion said it left the project), what is not a card
// list and every other value is untouched, nothing stray remains, and a
// second conversion finishes the work.
// TESSARYN_FAULTS_FULL=1 tries every N; by default every Nth (and the first).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "fault_vfs.h"
#include "kv_store.h"
#include "page_keys.h"
#include "project_layout.h"
#include "sound_database.h"

namespace fs = std::filesystem;
using namespace tessaryn;
using FaultError = faults::Error;
using faults::Fault;
using faults::FaultVfs;
using faults::Step;
using nlohmann::ordered_json;

namespace {

using Values = std::map<std::string, std::string>;

std::string dumped(const ordered_json& j) { return j.dump(-1, ' ', false); }

std::string prose(const std::string& seed, int words) {
  std::string out;
  for (int i = 0; i < words; ++i) out += seed + std::to_string(i % 89) + (i % 15 == 14 ? ". " : " ");
  return out;
}

// The projects as an earlier build stored them, compact as the page wrote
// them, so that the cards read back byte for byte.
struct Project {
  std::string file;
  std::string value;
  bool cards = true;  // a card list (else left as it is)
};

std::vector<Project> projects() {
  ordered_json petit = ordered_json::array();
  petit.push_back({{"id", "p1"}, {"t", "Ouverture « été » 😀"}, {"s", "[ÉCRIT]"}, {"full", "<div>Il pleut.</div>"}});
  petit.push_back({{"id", "p2"}, {"t", "Suite"}, {"full", ""}});

  // Long texts: each card's value, and the old one, span several pieces.
  ordered_json long_ = ordered_json::array();
  for (int i = 0; i < 24; ++i)
    long_.push_back({{"id", "l" + std::to_string(i)}, {"t", "Chapitre " + std::to_string(i)},
                     {"full", "<div>" + prose("mot" + std::to_string(i) + "é", 3000 + 40 * i) + "</div>"}});

  ordered_json versions = ordered_json::array();
  for (int i = 0; i < 4; ++i) {
    ordered_json hist = ordered_json::array();
    for (int v = 0; v < 3 + i; ++v) hist.push_back({{"ts", 1700000000 + v}, {"full", "<div>" + prose("v" + std::to_string(v), 200) + "</div>"}});
    versions.push_back({{"id", "v" + std::to_string(i)}, {"t", "Scène " + std::to_string(i)},
                        {"full", "<div>" + prose("scène", 300) + "</div>"}, {"hist", i == 3 ? ordered_json::array() : hist}});
  }

  return {{"petit.js", dumped(petit)},
          {"long.js", dumped(long_)},
          {"versions.js", dumped(versions)},
          {"notes.js", R"({"pas":"une liste de cartes"})", false}};
}

// What is not a project: never touched.
Values others() {
  return {{std::string(keys::kIndex), R"([{"name":"Petit","file":"petit.js"},{"name":"Long","file":"long.js"}])"},
          {std::string(keys::kLanguage), "fr"},
          {keys::notesKey("long.js"), R"([{"t":"une note"}])"},
          {std::string(keys::kGoalsPrefix) + "long.js", R"({"words":80000})"}};
}

bool isNewKeyOf(const std::string& key, const std::string& file) {
  return key == keys::orderKey(file) || key.starts_with(std::string(keys::kCardPrefix) + file + ":") ||
         key.starts_with(std::string(keys::kVersionsPrefix) + file + ":");
}

// What one run saw.
struct RunLog {
  std::vector<std::string> left;  // what migrateProjects reported
  std::vector<std::string> steps;
  bool cut = false;
};

// How the runs of one sweep ended, for its report.
struct Tally {
  long runs = 0, allConverted = 0, someLeft = 0, bothKept = 0;
};

class MigrationFaults : public ::testing::Test {
 protected:
  fs::path dir;
  fs::path seeded;
  fs::path workspace() const { return dir / "tessaryn" / "workspace.db"; }

  void SetUp() override {
    FaultVfs::install();
    dir = fs::temp_directory_path() / ("tessaryn-migfaults-" + std::to_string(::getpid()));
    seeded = fs::temp_directory_path() / ("tessaryn-migfaults-seed-" + std::to_string(::getpid()) + ".db");
    fs::remove_all(dir);
    fs::create_directories(workspace().parent_path());
    store::Opening opening;
    auto db = store::KvStore::open(workspace(), opening);
    ASSERT_TRUE(db && opening.kind == store::Opening::Kind::opened) << opening.reason;
    std::vector<store::Op> ops;
    for (const auto& p : projects()) ops.push_back(store::Op::set(keys::oldProjectKey(p.file), p.value));
    for (const auto& [k, v] : others()) ops.push_back(store::Op::set(k, v));
    ASSERT_TRUE(db->apply(ops));
    ASSERT_GT(db->pieces(keys::oldProjectKey("long.js"))->size(), 20u) << "the long project spans many pieces";
    db.reset();  // the last connection checkpoints: the database is one file
    ASSERT_FALSE(fs::exists(workspace().string() + "-wal"));
    fs::copy_file(workspace(), seeded, fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    FaultVfs::install().disarm();
    fs::remove_all(dir);
    fs::remove(seeded);
  }

  void fresh() {
    fs::remove_all(dir);
    fs::create_directories(workspace().parent_path());
    fs::copy_file(seeded, workspace());
  }

  // Opens the workspace (calls counted, none failed), then runs the
  // conversion with `fault` armed; closing it is part of the run.
  RunLog run(std::optional<Fault> fault) {
    RunLog log;
    auto& vfs = FaultVfs::install();
    vfs.count(dir);  // files opened now are watched
    store::Opening opening;
    auto db = store::KvStore::open(workspace(), opening);
    EXPECT_TRUE(db && opening.kind == store::Opening::Kind::opened) << opening.reason;
    if (!db) return log;
    if (fault) vfs.arm(dir, *fault);
    else vfs.count(dir);
    log.left = store::migrateProjects(*db, [&](const char* step) { log.steps.push_back(step); });
    db.reset();
    log.cut = vfs.cut();
    if (log.cut) vfs.powerCut();
    return log;
  }

  // Every project whole in one layout; `reported` is what the conversion said.
  void expectWhole(const Values& found, const std::vector<std::string>& reported, const std::string& label,
                   Tally* tally = nullptr) {
    std::set<std::string> expectedKeys;
    std::set<std::string> converted;  // projects found as cards
    for (const auto& p : projects()) {
      const std::string oldKey = keys::oldProjectKey(p.file);
      const bool left = std::find(reported.begin(), reported.end(), p.file) != reported.end();
      std::set<std::string> newKeys;
      for (const auto& [k, v] : found)
        if (isNewKeyOf(k, p.file)) newKeys.insert(k);
      const bool hasOld = found.count(oldKey) > 0;
      if (hasOld) {
        EXPECT_EQ(found.at(oldKey), p.value) << label << ": " << p.file << "'s old value changed";
      }
      if (!p.cards) {
        EXPECT_TRUE(hasOld) << label << ": " << p.file << " is not a card list, yet it is gone";
        EXPECT_TRUE(newKeys.empty()) << label << ": " << p.file << " is not a card list, yet it has cards";
        EXPECT_TRUE(left) << label << ": " << p.file << " was not reported as left";
        expectedKeys.insert(oldKey);
        continue;
      }
      auto layout = store::layoutOf(p.file, p.value);
      ASSERT_TRUE(layout);
      std::set<std::string> wanted;
      for (const auto& op : layout->ops) wanted.insert(op.key);
      if (!newKeys.empty()) {
        EXPECT_EQ(newKeys, wanted) << label << ": " << p.file << "'s cards are half-written";
        for (const auto& op : layout->ops) {
          if (found.count(op.key)) {
            EXPECT_EQ(found.at(op.key), op.text) << label << ": " << op.key;
          }
        }
        store::Lookup get = [&](const std::string& key) -> std::optional<std::string> {
          auto it = found.find(key);
          return it == found.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(store::assembleProject(get, p.file), p.value) << label << ": " << p.file << "'s cards read back otherwise";
        converted.insert(p.file);
        expectedKeys.insert(wanted.begin(), wanted.end());
      }
      EXPECT_TRUE(hasOld || !newKeys.empty()) << label << ": " << p.file << " is in neither layout";
      if (hasOld) expectedKeys.insert(oldKey);
      if (!left) {
        EXPECT_TRUE(!hasOld && !newKeys.empty()) << label << ": " << p.file << " reported converted, but it is not";
      }
      if (hasOld && !newKeys.empty()) {
        EXPECT_TRUE(left) << label << ": " << p.file << " kept in both layouts, yet reported converted";
        if (tally) ++tally->bothKept;
      }
    }
    // The note of what the page is to count names exactly the projects stored as cards.
    const std::string uncounted(keys::kUncounted);
    if (found.count(uncounted)) {
      std::set<std::string> listed;
      for (const auto& f : nlohmann::json::parse(found.at(uncounted))) listed.insert(f.get<std::string>());
      EXPECT_EQ(listed, converted) << label << ": the projects left for the page to count";
      expectedKeys.insert(uncounted);
    } else {
      EXPECT_TRUE(converted.empty()) << label << ": projects stored as cards without a note to count them";
    }
    for (const auto& [k, v] : others()) {
      EXPECT_EQ(found.count(k) ? found.at(k) : "(absent)", v) << label << ": " << k << " was touched";
      expectedKeys.insert(k);
    }
    for (const auto& [k, v] : found) EXPECT_TRUE(expectedKeys.count(k)) << label << ": stray key " << k;
  }

  // Reopens without faults and checks; then converts again and checks that
  // every card list is now its cards alone.
  void check(const RunLog& log, const std::string& label, Tally* tally = nullptr) {
    FaultVfs::install().disarm();
    {
      store::Opening opening;
      auto db = store::KvStore::open(workspace(), opening);
      ASSERT_TRUE(db) << label << ": " << opening.reason;
      ASSERT_EQ(opening.kind, store::Opening::Kind::opened) << label << ": " << opening.reason;
      faults::expectSoundDatabase(workspace(), *db, label);
      Values found = db->all();
      ASSERT_EQ(found.size(), db->list().size()) << label << ": a listed value cannot be read";
      expectWhole(found, log.left, label, tally);
      if (tally) ++(log.left.size() == 1 ? tally->allConverted : tally->someLeft);

      auto again = store::migrateProjects(*db);
      EXPECT_EQ(again, std::vector<std::string>{"notes.js"}) << label << ": the second conversion";
      found = db->all();
      expectWhole(found, again, label + ", converted again");
      for (const auto& p : projects())
        EXPECT_EQ(found.count(keys::oldProjectKey(p.file)), p.cards ? 0u : 1u) << label << ": " << p.file;
    }
    store::Opening opening;
    auto db = store::KvStore::open(workspace(), opening);
    ASSERT_TRUE(db && opening.kind == store::Opening::Kind::opened) << label << ": " << opening.reason;
    faults::expectSoundDatabase(workspace(), *db, label + ", converted again");
  }

  // Fails each call of `step` in turn until the conversion runs through untouched.
  void sweep(Step step, FaultError error, bool powerCut = false, bool persistent = false) {
    const bool full = std::getenv("TESSARYN_FAULTS_FULL") != nullptr;
    fresh();
    RunLog clean = run(std::nullopt);
    const long total = FaultVfs::install().calls(step);
    FaultVfs::install().disarm();
    check(clean, "without a fault");
    ASSERT_EQ(clean.left, std::vector<std::string>{"notes.js"});
    ASSERT_GT(total, 0) << "the conversion never reaches a " << faults::name(step);
    // About thirty runs per kind in the short form, spread over the whole conversion.
    const long stride = full ? 1 : std::max(1L, total / 30);
    Tally tally;
    for (long n = 1; n <= total + 1; n = n == 1 && stride > 1 ? stride : n + stride) {
      const std::string label = std::string(powerCut ? "power cut at " : persistent ? "from " : "") + faults::name(step) + " #" +
                                std::to_string(n) + " (" + faults::name(error) + ")";
      fresh();
      RunLog log = run(Fault{step, n, error, persistent, powerCut});
      const bool fired = FaultVfs::install().disarm() || log.cut;
      ++tally.runs;
      check(log, label, &tally);
      if (::testing::Test::HasFailure()) return;  // one report per kind is enough
      if (!fired) break;
    }
    std::printf("  %s%s%s, %s: %ld calls, every %ld: %ld runs, all converted %ld, some left %ld (both layouts kept %ld)\n",
                powerCut ? "power cut at " : "", persistent ? "from " : "", faults::name(step), faults::name(error), total,
                stride, tally.runs, tally.allConverted, tally.someLeft, tally.bothKept);
    std::fflush(stdout);
  }
};

// Each kind of fault, swept over every step of the conversion. Reads that
// fail from N on are left out: a listing that fails every time reads as an
// empty workspace until the store's reads report their errors.
struct Kind {
  const char* name;
  Step step;
  FaultError error;
  bool powerCut = false;
  bool persistent = false;  // the disk stays full: what comes after is refused too
};
const Kind kKinds[] = {
    {"WriteIoError", Step::write, FaultError::io},
    {"WriteDiskFull", Step::write, FaultError::full},
    {"WritesFromNOnDiskFull", Step::write, FaultError::full, false, true},
    {"SyncIoError", Step::sync, FaultError::io},
    {"TruncateIoError", Step::truncate, FaultError::io},
    {"TruncateDiskFull", Step::truncate, FaultError::full},
    {"LockBusy", Step::lock, FaultError::busy},
    {"LockIoError", Step::lock, FaultError::io},
    // A read that fails must never pass for a value that is absent.
    {"ReadIoError", Step::read, FaultError::io},
    {"PowerCutAtWrite", Step::write, FaultError::io, true},
    {"PowerCutAtSync", Step::sync, FaultError::io, true},
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

class EachStep : public MigrationFaults, public ::testing::WithParamInterface<Kind> {};

TEST_P(EachStep, LeavesEveryProjectWholeInOneLayout) {
  const Kind& kind = GetParam();
  sweep(kind.step, kind.error, kind.powerCut, kind.persistent);
}

INSTANTIATE_TEST_SUITE_P(MigrationFaults, EachStep, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& kind) { return std::string(kind.param.name); });

}  // namespace
