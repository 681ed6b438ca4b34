/*
 * Exercises KvStore on real SQLite files in temporary directories: values and keys, batches, lock
 * conflicts, log size and the change counter. Several tests open a second, plain SQLite connection
 * on the same file to act as another program or to read what was committed. Destroying the store
 * closes the file, which the tests on reopening, log removal and outside writes depend on.
 */
#include "kv_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "store_test_support.h"

namespace fs = std::filesystem;
using namespace tessaryn::store;
using store_test::TempDir;

namespace {

// Opens a store and expects the outcome to be "opened", not merely a non-null pointer.
// GoogleTest's ASSERT macros need a function returning void, so a failure is recorded here and the
// pointer is still returned.
std::unique_ptr<KvStore> openOk(const fs::path& p, Options o = {}) {
  Opening opening;
  auto store = KvStore::open(p, opening, o);
  EXPECT_TRUE(store && opening.kind == Opening::Kind::opened) << opening.reason;
  return store;
}

// A small page cap lets a test reach the diskFull error without filling a disk.
Options withPageLimit(long pages) {
  Options o;
  o.busyTimeoutMs = 2000;
  o.maxPageCount = pages;
  return o;
}

}  // namespace

TEST(KvStore, ValuesSurviveReopening) {
  TempDir dir;
  std::string big(20 * 1024 * 1024, 'x');  // far beyond a browser's quota
  {
    // This store closes at the end of the block, so the reads further down come from the file and
    // not from memory.
    auto store = openOk(dir.db());
    ASSERT_TRUE(store->set("qelm:cur", "roman.js"));
    ASSERT_TRUE(store->set("qelm:ovr:roman.js", big));
    // The explicit lengths keep the zero byte inside both strings; a plain literal would stop at
    // it. The key is 22 bytes: 20 before the zero byte, the zero byte itself and "x".
    ASSERT_TRUE(store->set(std::string("unicode « é » \u2028\0x", 22), std::string("valeur\0nulle", 12)));
    ASSERT_TRUE(store->set("qelm:cur", "essai.js"));  // replaces
    ASSERT_TRUE(store->set("gone", "1"));
    ASSERT_TRUE(store->remove("gone"));
    // Removing a key that was never stored counts as success.
    ASSERT_TRUE(store->remove("never-there"));
  }
  auto store = openOk(dir.db());
  EXPECT_EQ(store->get("qelm:cur").value_or(""), "essai.js");
  EXPECT_EQ(store->get("qelm:ovr:roman.js"), big);
  EXPECT_EQ(store->get(std::string("unicode « é » \u2028\0x", 22)), std::string("valeur\0nulle", 12));
  // The same key cut at its zero byte is a different key, so lookups must compare the full length.
  EXPECT_FALSE(store->get("unicode « é » \u2028"));
  EXPECT_FALSE(store->get("gone").has_value());
  // Replacing "qelm:cur" added no entry and "gone" was removed, which leaves three.
  EXPECT_EQ(store->all().size(), 3u);
  EXPECT_GT(store->pieces("qelm:ovr:roman.js")->size(), 100u);
}

TEST(KvStore, EmptyValueIsAValueNotAbsence) {
  TempDir dir;
  auto store = openOk(dir.db());
  ASSERT_TRUE(store->set("qelm:news", ""));
  EXPECT_EQ(store->get("qelm:news"), std::optional<std::string>(""));
}

TEST(KvStore, ABatchIsAllOrNothing) {
  TempDir dir;
  auto store = openOk(dir.db(), withPageLimit(60));
  ASSERT_TRUE(store->set("a", "old"));
  ASSERT_TRUE(store->set("p", std::string(100000, 'p')));
  // The last splice argument is the length the value must have afterwards: 100000 - 10 + 1 =
  // 99991. The oversized value comes last, so the two changes before it have to be undone.
  std::vector<Op> batch = {Op::set("a", "new"), Op::splice("p", 5, 10, "q", 99991),
                           Op::set("huge", std::string(1024 * 1024, 'z'))};
  Status s = store->apply(batch);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.error().code, tessaryn::ErrorCode::diskFull);
  EXPECT_EQ(store->get("a").value_or(""), "old");
  EXPECT_EQ(store->get("p"), std::string(100000, 'p'));
  EXPECT_FALSE(store->get("huge").has_value());
  // The store still works once the change fits.
  EXPECT_TRUE(store->apply({Op::set("a", "new"), Op::erase("b"), Op::splice("p", 5, 10, "q", 99991)}));
  EXPECT_EQ(store->get("a").value_or(""), "new");
  // Five characters stay in front, "q" replaces ten, and 100000 - 15 = 99985 follow. Erasing the
  // absent "b" did not fail the batch.
  EXPECT_EQ(store->get("p"), std::string(5, 'p') + "q" + std::string(99985, 'p'));
}

TEST(KvStore, ALockHeldElsewhereRefusesTheWriteWithAReason) {
  TempDir dir;
  Options o;
  // A short wait keeps the refused write from stalling the test.
  o.busyTimeoutMs = 50;
  auto store = openOk(dir.db(), o);
  ASSERT_TRUE(store->set("a", "1"));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.db().c_str(), &other), SQLITE_OK);
  // With a write-ahead log, an exclusive transaction blocks other writers but not readers, which
  // is why the get below still succeeds.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  Status s = store->set("a", "2");
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.error().code, tessaryn::ErrorCode::workspaceLocked);
  EXPECT_EQ(store->get("a").value_or(""), "1") << "reading goes on while another program writes";
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(store->set("a", "2"));  // written again later
  EXPECT_EQ(store->get("a").value_or(""), "2");
}

// After a refused write the log gives its space back, and it never grows
// with the workspace: a keystroke-sized write leaves a small log.
TEST(KvStore, TheLogStaysBounded) {
  TempDir dir;
  auto wal = dir.db();
  // SQLite keeps its write-ahead log beside the database under this suffix.
  wal += "-wal";
  auto store = openOk(dir.db(), withPageLimit(3000));
  ASSERT_TRUE(store->set("novel", std::string(6 * 1024 * 1024, 'n')));  // beyond the page limit
  EXPECT_FALSE(store->set("novel", std::string(20 * 1024 * 1024, 'n')));
  EXPECT_LE(std::filesystem::file_size(wal), 4u * 1024 * 1024) << "refused write left its log behind";
  // Each pass commits a separate one-character replacement, so the value keeps its 6 MiB length.
  // The log has to stay below that size after 300 commits.
  for (int i = 0; i < 300; ++i)
    ASSERT_TRUE(store->apply({Op::splice("novel", size_t(i) * 1000, 1, "x", 6 * 1024 * 1024)}));
  EXPECT_LE(std::filesystem::file_size(wal), 5u * 1024 * 1024);
  // Closing the last connection makes SQLite fold the log into the database and delete it.
  store.reset();
  EXPECT_FALSE(std::filesystem::exists(wal)) << "closing leaves no log";
}

// The change counter a snapshot compares with: every write that changes a
// value moves it, in this program or any other; one that changes nothing
// does not; it lasts across reopening and belongs to this file only.
TEST(KvStore, EveryChangeMovesTheChangeCounterAndNothingElseDoes) {
  TempDir dir;
  // Reads the workspace identity and count through its own read-only connection, so it sees
  // committed data only. If the row can't be read, the result is an empty identity and -1.
  auto counter = [&](const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::pair<std::string, long long> out{"", -1};
    if (sqlite3_prepare_v2(db, "SELECT workspace, n FROM change WHERE id = 1;", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      out = {reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int64(st, 1)};
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return out;
  };
  auto store = openOk(dir.db());
  const auto [identity, start] = counter(dir.db());
  // Also rules out the empty identity that the lambda returns on failure.
  ASSERT_EQ(identity.size(), 32u);
  const std::string big(200 * 1024, 'b');
  ASSERT_TRUE(store->set("qelm:cur", "roman.js"));
  ASSERT_TRUE(store->set("qelm:ovr:roman.js", big));
  struct Step {
    const char* what;
    std::function<Status()> write;
    bool moves;
  };
  // The steps run in order on one store and build on each other: "qelm:lang" must be added before
  // it can be removed. Writing an identical small value leaves the counter alone, while rewriting
  // the identical large one moves it. The last splice announces a length of 1 for a value of over
  // 200 KiB, so it is refused.
  const Step steps[] = {
      {"a small value written again as it is", [&] { return store->set("qelm:cur", "roman.js"); }, false},
      {"a large value written again as it is", [&] { return store->set("qelm:ovr:roman.js", big); }, true},
      {"a small value changed", [&] { return store->set("qelm:cur", "essai.js"); }, true},
      {"a new key", [&] { return store->set("qelm:lang", "en"); }, true},
      {"a splice", [&] { return store->apply({Op::splice("qelm:ovr:roman.js", 3, 1, "x", big.size())}); }, true},
      {"a key removed", [&] { return store->remove("qelm:lang"); }, true},
      {"an absent key removed", [&] { return store->remove("qelm:absent"); }, false},
      {"a splice that does not fit", [&] { return store->apply({Op::splice("qelm:ovr:roman.js", 0, 0, "x", 1)}); }, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const auto before = counter(dir.db()).second;
    // The status is ignored because one step is meant to fail; only the counter is judged.
    step.write();
    const auto after = counter(dir.db()).second;
    if (step.moves) EXPECT_GT(after, before);
    else EXPECT_EQ(after, before);
  }
  EXPECT_EQ(store->get("qelm:cur"), "essai.js");

  // Reopened: the same file, the same count. Another program's write moves it too.
  const auto held = counter(dir.db());
  store.reset();
  store = openOk(dir.db());
  EXPECT_EQ(counter(dir.db()), held);
  store.reset();
  {
    sqlite3* db = nullptr;
    sqlite3_open(dir.db().c_str(), &db);
    // The store is closed and this is plain SQL, so the count has to be kept by the database
    // itself and not by KvStore's code.
    sqlite3_exec(db, "UPDATE entry SET rev = rev + 1 WHERE key = 'qelm:cur';", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  EXPECT_GT(counter(dir.db()).second, held.second);

  // A fresh file in its place has an identity of its own.
  fs::remove_all(dir.db().parent_path());
  // The whole directory was removed, so open has to create it again along with a new file and a
  // new identity.
  store = openOk(dir.db());
  EXPECT_NE(counter(dir.db()).first, identity);
}
