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

void writeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so the bytes are flushed and the file closed when this statement
  // ends.
  std::ofstream(p, std::ios::binary) << bytes;
}

// A child process that holds the database's write lock until told to stop.
struct LockHolder {
  pid_t pid = -1;
  int stop[2] = {-1, -1};
  // A separate process is needed so that the lock has a holder with its own process number. One
  // pipe reports that the lock is held, the other keeps the child waiting.
  explicit LockHolder(const fs::path& db) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(stop) != 0) return;
    pid = ::fork();
    // The child closes its copy of the write end of stop. Otherwise its own copy would keep the
    // pipe open and its last read would never end.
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
    // Blocks until the child has tried to lock, so a test never starts before the lock is taken.
    char ok = 0;
    (void)!::read(ready[0], &ok, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    // Tests check for a positive pid before relying on the lock.
    if (ok != '1') pid = -1;
  }
  ~LockHolder() {
    // Closing the pipe is the signal to stop, so it must come before the wait, which would
    // otherwise never return. The child exits without closing its connection, and the system then
    // drops its locks.
    if (stop[1] >= 0) ::close(stop[1]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    ::close(stop[0]);
  }
};

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
  // Directory iteration has no fixed order.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(Opening, ADamagedFileIsSetAsideUntouchedAndAFreshStoreStarts) {
  // The second case holds 18 bytes, far short of SQLite's 100-byte header. Its length is explicit
  // because the text contains zero bytes.
  struct Case {
    const char* name;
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
    // This stops the test before aside is dereferenced, which holds a path only when something was
    // moved.
    ASSERT_EQ(opening.kind, Opening::Kind::setAside) << c.name;
    EXPECT_EQ(fileBytes(*opening.aside), c.bytes) << c.name << ": the damaged file is kept untouched";
    EXPECT_TRUE(store->set("a", "1")) << c.name;
    EXPECT_EQ(store->all().size(), 1u) << c.name;
  }
}

TEST(Opening, CorruptPagesInsideAValidFileAreSetAside) {
  TempDir dir;
  {
    Opening opening;
    auto store = KvStore::open(dir.db(), opening);
    // About 600,000 bytes of values make the file much longer than the damaged range. The block
    // then closes the store, so the pages are in the main file and not in the log.
    for (int i = 0; i < 200; ++i) store->set("k" + std::to_string(i), std::string(3000, 'v'));
  }
  {
    // Overwrite the middle of the file: the header stays valid, the tree does not.
    std::fstream f(dir.db(), std::ios::in | std::ios::out | std::ios::binary);
    // Bytes 8192 to 24575 are replaced, well past the header. Opening for both reading and writing
    // keeps the rest of the file, where writing alone would empty it.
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
         auto elsewhere = db.parent_path().parent_path() / "ailleurs.db";
         Opening o;
         // The temporary store closes at the end of this statement, before the link to its file is
         // made.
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
    EXPECT_EQ(opening.reason, "n'était pas un fichier ordinaire") << c.name;
    // A link must be moved as a link, not followed and copied.
    EXPECT_TRUE(fs::is_symlink(*opening.aside) || fs::is_directory(*opening.aside)) << c.name << ": moved as it was";
    // symlink_status does not follow links, so a link left in place would fail here even if it led
    // to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.db()))) << c.name;
    EXPECT_TRUE(store->set("a", "1")) << c.name;
  }
  // SQLite names its side files after the database path, so following the link would have put them
  // beside the device.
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
    // The lock outlives this wait, so open has to give up and report it.
    o.startWaitMs = 300;
    Opening opening;
    auto store = KvStore::open(dir.db(), opening, o);
    EXPECT_FALSE(store) << "nothing is opened";
    EXPECT_EQ(opening.kind, Opening::Kind::locked);
    EXPECT_NE(opening.reason.find("(processus " + std::to_string(holder.pid) + ")"), std::string::npos)
        << opening.reason;
    // The holder is a fork of this test program and bears its name, so this check depends on the
    // executable being called store_tests.
    EXPECT_NE(opening.reason.find("store_tests"), std::string::npos) << opening.reason;
  }
  EXPECT_EQ(fileBytes(dir.db()), before) << "nothing written";
  for (const auto& name : filesIn(dir.db().parent_path()))
    EXPECT_EQ(name.string().find("illisible"), std::string::npos) << "nothing set aside";
  Opening opening;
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
  std::string error;
  auto reader = KvStore::openForReading(dir.db(), error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->get("k"), "v");
  // A store opened for reading refuses writes, whoever holds the lock.
  EXPECT_FALSE(reader->set("k", "w"));
  std::string damaged(5000, 'x');
  writeFile(dir.path / "damaged.db", damaged);
  EXPECT_FALSE(KvStore::openForReading(dir.path / "damaged.db", error));
  EXPECT_EQ(fileBytes(dir.path / "damaged.db"), damaged) << "the reader never sets aside";
  // The two entries are the tessaryn folder and damaged.db, so a set-aside copy would make a
  // third.
  EXPECT_EQ(filesIn(dir.path).size(), 2u);
}

TEST(Opening, AFolderThatCannotHoldTheDatabaseIsReported) {
  TempDir dir;
  // A plain file takes the folder's name, so the folder cannot be created.
  std::ofstream(dir.path / "tessaryn") << "a file where the folder should be";
  Opening opening;
  auto store = KvStore::open(dir.db(), opening);
  EXPECT_FALSE(store);
  EXPECT_EQ(opening.kind, Opening::Kind::failed);
  EXPECT_FALSE(opening.reason.empty());
}
