// What opening the workspace does with each kind of file it may find.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "kv_store.h"
#include "store_test_support.h"

namespace fs = std::filesystem;
using namespace tessaryn::store;
using store_test::fileBytes;
using store_test::TempDir;

namespace {

// The folder is created first because the database's own folder may not exist yet. The stream is a
// temporary, so it is flushed and closed by the end of the statement and the bytes are on disk
// before the caller opens the store.
void writeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A child process that holds the database's write lock until told to stop.
struct LockHolder {
  // Above zero only once the child has reported that it holds the lock. A failed pipe or a refused
  // lock leaves -1, so a test must assert on this first: without the lock its checks would prove
  // nothing.
  pid_t pid = -1;
  // The child blocks reading stop[0]. Nothing is ever sent: closing stop[1] gives it end of file,
  // and that is the signal to leave.
  int stop[2] = {-1, -1};
  explicit LockHolder(const fs::path& db) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(stop) != 0) return;
    // A separate process is needed because POSIX file locks belong to a process, and because the
    // locked test compares the reported holder with this pid. The connection is opened after the
    // fork, as SQLite connections must not be carried across one.
    pid = ::fork();
    if (pid == 0) {
      ::close(stop[1]);
      sqlite3* conn = nullptr;
      sqlite3_open(db.c_str(), &conn);
      char ok = sqlite3_exec(conn, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK ? '1' : '0';
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(stop[0], &c, 1);
      ::_exit(0);
    }
    // Blocks until the child has tried to take the lock, so the lock is already held when the
    // constructor returns and no sleep is needed.
    char ok = 0;
    (void)!::read(ready[0], &ok, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    if (ok != '1') pid = -1;
  }
  ~LockHolder() {
    // The close must come before waitpid: the child leaves only on end of file, so waiting first
    // would hang forever. The child closed its own copy of this end for the same reason. Once
    // waitpid returns, the child's exit has dropped the lock.
    if (stop[1] >= 0) ::close(stop[1]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    ::close(stop[0]);
  }
};

// Lists one level only, so a subfolder counts as a single entry. Directory order is unspecified,
// hence the sort.
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(Opening, ADamagedFileIsSetAsideUntouchedAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    // A std::string with an explicit length, since the bytes contain NULs. The truncated header is
    // 15 letters, a NUL, 0x10 and another NUL, 18 bytes in all, where a full SQLite header takes
    // 100.
    std::string bytes;
  } cases[] = {
      {"garbage", std::string(4096, '\x5A')},
      {"truncated header", std::string("SQLite format 3\0\x10\0", 18)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.db(), c.bytes);
    Opening opening;
    auto store = KvStore::open(dir.db(), opening);
    ASSERT_TRUE(store) << c.name << ": " << opening.reason;
    // Fatal, because the aside path is dereferenced next and is expected only when a file was
    // moved.
    ASSERT_EQ(opening.kind, Opening::Kind::setAside) << c.name;
    EXPECT_EQ(fileBytes(*opening.aside), c.bytes) << c.name << ": the damaged file is kept untouched";
    EXPECT_TRUE(store->set("a", "1")) << c.name;
    // Exactly the one entry just written: nothing from the damaged file was carried over.
    EXPECT_EQ(store->all().size(), 1u) << c.name;
  }
}

TEST(Opening, CorruptPagesInsideAValidFileAreSetAside) {
  TempDir dir;
  {
    Opening opening;
    auto store = KvStore::open(dir.db(), opening);
    // 200 values of 3000 bytes make about 600,000 bytes, so the range overwritten below, 8192 to
    // 24576, falls well inside the file. The store closes at the end of this block, before the
    // file is altered.
    for (int i = 0; i < 200; ++i) store->set("k" + std::to_string(i), std::string(3000, 'v'));
  }
  {
    // Overwrite the middle of the file: the header stays valid, the tree does not.
    std::fstream f(dir.db(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(8192);
    std::string junk(16384, '\x7F');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  Opening opening;
  auto store = KvStore::open(dir.db(), opening);
  ASSERT_TRUE(store) << opening.reason;
  EXPECT_EQ(opening.kind, Opening::Kind::setAside);
  EXPECT_TRUE(store->all().empty());
}

TEST(Opening, WhatIsNotARegularFileIsRefusedAsADamagedOneIs) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"link to /dev/null", [](const fs::path& db) { fs::create_symlink("/dev/null", db); }},
      {"folder", [](const fs::path& db) { fs::create_directories(db / "inside"); }},
      {"link to a real database elsewhere",
       [](const fs::path& db) {
         // Two levels up from the database: outside the workspace folder, yet still inside the
         // temporary one.
         auto elsewhere = db.parent_path().parent_path() / "ailleurs.db";
         Opening o;
         // The store is a temporary, closed at the semicolon, so the link is made to a finished
         // database.
         KvStore::open(elsewhere, o)->set("k", "v");
         fs::create_symlink(elsewhere, db);
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directories(dir.db().parent_path());
    c.make(dir.db());
    Opening opening;
    auto store = KvStore::open(dir.db(), opening);
    ASSERT_TRUE(store) << c.name << ": " << opening.reason;
    EXPECT_EQ(opening.kind, Opening::Kind::setAside) << c.name;
    EXPECT_EQ(opening.reason.code, tessaryn::ErrorCode::workspaceNotRegularFile) << c.name;
    EXPECT_TRUE(fs::is_symlink(*opening.aside) || fs::is_directory(*opening.aside)) << c.name << ": moved as it was";
    // symlink_status does not follow links. Plain is_regular_file(path) would also accept a link
    // left in place that points to a real database.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.db()))) << c.name;
    EXPECT_TRUE(store->set("a", "1")) << c.name;
  }
  // SQLite names its side files after the database path, so a store opened through the link could
  // have left these two beside the device.
  EXPECT_FALSE(fs::exists("/dev/null-journal"));
  EXPECT_FALSE(fs::exists("/dev/null-wal"));
}

TEST(Opening, ALockedDatabaseIsLeftAloneAndItsHolderNamed) {
  TempDir dir;
  {
    Opening opening;
    ASSERT_TRUE(KvStore::open(dir.db(), opening)->set("qelm:cur", "roman.js"));
  }
  auto before = fileBytes(dir.db());
  {
    LockHolder holder(dir.db());
    ASSERT_GT(holder.pid, 0);
    Options o;
    // The holder keeps the lock until the block ends, so no wait could succeed; this one only has
    // to run out.
    o.startWaitMs = 300;
    Opening opening;
    auto store = KvStore::open(dir.db(), opening, o);
    EXPECT_FALSE(store) << "nothing is opened";
    EXPECT_EQ(opening.kind, Opening::Kind::locked);
    EXPECT_EQ(opening.reason.code, tessaryn::ErrorCode::workspaceHeldBy) << opening.reason;
    // The last word of the detail must be the pid: a detail ending in " 4242" gives "4242". With
    // no space at all, npos + 1 wraps to 0 and the whole detail is compared.
    EXPECT_EQ(opening.reason.detail.substr(opening.reason.detail.rfind(' ') + 1), std::to_string(holder.pid))
        << opening.reason;
    // The child is forked without exec, so it runs under the test program's own name.
    EXPECT_NE(opening.reason.detail.find("store_tests"), std::string::npos) << opening.reason;
  }
  EXPECT_EQ(fileBytes(dir.db()), before) << "nothing written";
  for (const auto& name : filesIn(dir.db().parent_path()))
    EXPECT_EQ(name.string().find("illisible"), std::string::npos) << "nothing set aside";
  Opening opening;
  // The holder's destructor has waited for the child, so the lock is free and the same file opens
  // with its value intact.
  auto store = KvStore::open(dir.db(), opening);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get("qelm:cur"), "roman.js");
}

TEST(Opening, TheReaderNeverWaitsForWritesNorChangesTheFile) {
  TempDir dir;
  {
    Opening opening;
    ASSERT_TRUE(KvStore::open(dir.db(), opening)->set("k", "v"));
  }
  LockHolder holder(dir.db());
  ASSERT_GT(holder.pid, 0);
  auto opened = KvStore::openForReading(dir.db());
  ASSERT_TRUE(opened) << opened.error();
  auto& reader = opened.value();
  EXPECT_EQ(reader->get("k"), "v");
  EXPECT_FALSE(reader->set("k", "w"));
  std::string damaged(5000, 'x');
  writeFile(dir.path / "damaged.db", damaged);
  EXPECT_EQ(KvStore::openForReading(dir.path / "damaged.db").error().code, tessaryn::ErrorCode::workspaceDamaged);
  EXPECT_EQ(fileBytes(dir.path / "damaged.db"), damaged) << "the reader never sets aside";
  // damaged.db and the workspace folder. A copy set aside or a side file next to damaged.db would
  // make it three.
  EXPECT_EQ(filesIn(dir.path).size(), 2u);
}

TEST(Opening, AFolderThatCannotHoldTheDatabaseIsReported) {
  TempDir dir;
  // A plain file under the folder's name blocks its creation even for root, so this test needs no
  // skip, unlike the one that relies on permissions.
  std::ofstream(dir.path / "tessaryn") << "a file where the folder should be";
  Opening opening;
  auto store = KvStore::open(dir.db(), opening);
  EXPECT_FALSE(store);
  EXPECT_EQ(opening.kind, Opening::Kind::failed);
  EXPECT_EQ(opening.reason.code, tessaryn::ErrorCode::folderCannotBeCreated) << opening.reason;
}

namespace {

// Builds a database with SQLite alone, as another program (or an earlier
// version of ours) would have left it.
void makeDatabase(const fs::path& p, const char* sql) {
  fs::create_directories(p.parent_path());
  sqlite3* conn = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &conn), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(conn, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(conn);
  sqlite3_close(conn);
}

}  // namespace

// A database laid out otherwise than ours is never written into nor shown
// read-only with a meaningless reason: it is set aside untouched, what was
// found is named, and a fresh workspace opens. Our own older layout is upgraded.
TEST(Opening, ADatabaseOfAnotherLayoutIsSetAsideAndNamedOursIsUpgraded) {
  struct Case {
    const char* name;
    const char* sql;
    bool foreign;
    // A table with an unknown name is given by name alone, one that shares a name with ours also
    // lists its columns, and a newer layout is told by its user_version even though its tables may
    // look right.
    const char* found;  // the detail naming what was found
  } cases[] = {
      {"another program's tables", "CREATE TABLE users (id INTEGER, name TEXT); INSERT INTO users VALUES (1, 'x');",
       true, "table users"},
      {"our table with other columns",
       "CREATE TABLE entry (key TEXT, value TEXT); INSERT INTO entry VALUES ('k', 'v');", true,
       "table entry(key,value)"},
      {"a first-layout table with other columns", "CREATE TABLE kv (key TEXT, value TEXT, extra INTEGER);", true,
       "table kv(key,value,extra)"},
      {"a layout newer than ours",
       "CREATE TABLE entry (key TEXT PRIMARY KEY NOT NULL, units INTEGER NOT NULL, bytes INTEGER NOT NULL, "
       "rev INTEGER NOT NULL, pieces BLOB NOT NULL); CREATE TABLE piece (id INTEGER PRIMARY KEY, text TEXT NOT NULL); "
       "PRAGMA user_version=7;",
       true, "user_version 7"},
      {"an older layout of ours", "CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT NOT NULL); "
                                  "INSERT INTO kv VALUES ('qelm:lang', 'en');",
       false, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    makeDatabase(dir.db(), c.sql);
    auto before = fileBytes(dir.db());
    Opening opening;
    auto store = KvStore::open(dir.db(), opening);
    ASSERT_TRUE(store) << c.name << ": " << opening.reason;
    EXPECT_FALSE(store->readOnly()) << c.name;
    // An upgraded file stays in place, so there is no aside path to check and its bytes may differ
    // from those recorded before.
    if (!c.foreign) {
      EXPECT_EQ(opening.kind, Opening::Kind::opened) << c.name << ": " << opening.reason;
      EXPECT_EQ(store->get("qelm:lang").value_or(""), "en") << c.name;
      continue;
    }
    ASSERT_EQ(opening.kind, Opening::Kind::setAside) << c.name << ": " << opening.reason;
    EXPECT_EQ(opening.reason.code, tessaryn::ErrorCode::workspaceForeignLayout) << c.name;
    EXPECT_EQ(opening.reason.detail, c.found) << c.name;
    EXPECT_EQ(fileBytes(*opening.aside), before) << c.name << ": the other layout is kept untouched";
    EXPECT_TRUE(store->list().empty()) << c.name << ": a fresh workspace";
    EXPECT_TRUE(store->set("a", "1")) << c.name;
  }
}

// A foreign database in a folder where nothing can be renamed is not shown
// as if it were ours: nothing opens, and the reason names what was found.
TEST(Opening, AForeignDatabaseThatCannotBeSetAsideOpensNothing) {
  // Root ignores permission bits, so the rename would succeed and the expected failure would not
  // occur.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
  TempDir dir;
  makeDatabase(dir.db(), "CREATE TABLE users (id INTEGER);");
  // The folder can still be listed and entered, but no entry in it can be created, renamed or
  // removed.
  fs::permissions(dir.db().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  Opening opening;
  auto store = KvStore::open(dir.db(), opening);
  // Restored before any check, since a fatal assertion returns at once and would leave a folder
  // whose contents cannot be deleted.
  fs::permissions(dir.db().parent_path(), fs::perms::owner_all);
  EXPECT_FALSE(store);
  EXPECT_EQ(opening.kind, Opening::Kind::failed);
  EXPECT_EQ(opening.reason.code, tessaryn::ErrorCode::workspaceForeignLayout) << opening.reason;
  // The reason says what was found, its cause why it could not be moved. Fatal because the cause
  // is dereferenced next.
  ASSERT_TRUE(opening.reason.cause);
  EXPECT_EQ(opening.reason.cause->code, tessaryn::ErrorCode::folderNotWritable);
}
