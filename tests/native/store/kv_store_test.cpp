#include "kv_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

namespace fs = std::filesystem;
using tessaryn::store::Change;
using tessaryn::store::KvStore;
using tessaryn::store::Options;
using tessaryn::store::Status;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("tessaryn-kv-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path db() const { return path / "tessaryn" / "workspace.db"; }
};

std::unique_ptr<KvStore> openOk(const fs::path& p, Options o = {}) {
  Status s;
  auto store = KvStore::open(p, s, o);
  EXPECT_TRUE(s.ok()) << s.message;
  return store;
}

}  // namespace

TEST(KvStore, ValuesSurviveReopening) {
  TempDir dir;
  std::string big(20 * 1024 * 1024, 'x');  // far beyond a browser's quota
  {
    auto store = openOk(dir.db());
    ASSERT_TRUE(store->set("qelm:cur", "roman.js"));
    ASSERT_TRUE(store->set("qelm:ovr:roman.js", big));
    ASSERT_TRUE(store->set("unicode « é » \u2028", "valeur\0nulle"));
    ASSERT_TRUE(store->set("qelm:cur", "essai.js"));  // replaces
    ASSERT_TRUE(store->set("gone", "1"));
    ASSERT_TRUE(store->remove("gone"));
    ASSERT_TRUE(store->remove("never-there"));
  }
  auto store = openOk(dir.db());
  EXPECT_EQ(store->get("qelm:cur").value_or(""), "essai.js");
  EXPECT_EQ(store->get("qelm:ovr:roman.js")->size(), big.size());
  EXPECT_TRUE(store->get("unicode « é » \u2028").has_value());
  EXPECT_FALSE(store->get("gone").has_value());
  EXPECT_EQ(store->all().size(), 3u);
}

TEST(KvStore, EmptyValueIsAValueNotAbsence) {
  TempDir dir;
  auto store = openOk(dir.db());
  ASSERT_TRUE(store->set("qelm:news", ""));
  EXPECT_EQ(store->get("qelm:news"), std::optional<std::string>(""));
}

TEST(KvStore, ABatchIsAllOrNothing) {
  TempDir dir;
  auto store = openOk(dir.db(), Options{2000, 40});
  ASSERT_TRUE(store->set("a", "old"));
  std::vector<Change> batch = {{"a", "new"}, {"huge", std::string(1024 * 1024, 'z')}};
  Status s = store->apply(batch);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message, "le disque est plein");
  EXPECT_EQ(store->get("a").value_or(""), "old");
  EXPECT_FALSE(store->get("huge").has_value());
  // The store still works once the change fits.
  EXPECT_TRUE(store->apply({{"a", "new"}, {"b", std::nullopt}}));
  EXPECT_EQ(store->get("a").value_or(""), "new");
}

TEST(KvStore, ALockHeldElsewhereRefusesTheWriteWithAReason) {
  TempDir dir;
  auto store = openOk(dir.db(), Options{50, 0});
  ASSERT_TRUE(store->set("a", "1"));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.db().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  Status s = store->set("a", "2");
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message, "la base de l'atelier est verrouillée par un autre programme");
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(store->set("a", "2"));  // written again later
  EXPECT_EQ(store->get("a").value_or(""), "2");
}

TEST(KvStore, UnreadableDatabaseIsSetAsideAndAFreshOneStarts) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"garbage", std::string(4096, '\x5A')},
      {"truncated header", std::string("SQLite format 3\0\x10\0", 18)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directories(dir.db().parent_path());
    std::ofstream(dir.db(), std::ios::binary) << c.bytes;
    Status s;
    auto store = KvStore::open(dir.db(), s);
    ASSERT_TRUE(store) << c.name << ": " << s.message;
    ASSERT_TRUE(store->setAside().has_value()) << c.name;
    EXPECT_TRUE(fs::exists(*store->setAside())) << c.name;
    std::ifstream kept(*store->setAside(), std::ios::binary);
    std::string keptBytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptBytes, c.bytes) << c.name << ": the damaged file is kept untouched";
    EXPECT_TRUE(store->set("a", "1")) << c.name;
    EXPECT_TRUE(store->all().size() == 1) << c.name;
  }
}

TEST(KvStore, CorruptPagesInsideAValidFileAreSetAside) {
  TempDir dir;
  {
    auto store = openOk(dir.db());
    for (int i = 0; i < 200; ++i) store->set("k" + std::to_string(i), std::string(3000, 'v'));
  }
  {
    // Overwrite the middle of the file: the header stays valid, the tree does not.
    std::fstream f(dir.db(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(8192);
    std::string junk(16384, '\x7F');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  Status s;
  auto store = KvStore::open(dir.db(), s);
  ASSERT_TRUE(store) << s.message;
  EXPECT_TRUE(store->setAside().has_value());
  EXPECT_TRUE(store->all().empty());
}

TEST(KvStore, AFolderThatCannotHoldTheDatabaseIsReported) {
  TempDir dir;
  fs::create_directories(dir.path);
  std::ofstream(dir.path / "tessaryn") << "a file where the folder should be";
  Status s;
  auto store = KvStore::open(dir.db(), s);
  EXPECT_FALSE(store);
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(s.message.empty());
}
