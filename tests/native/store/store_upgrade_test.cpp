// A workspace written by the first release (one row per key) is upgraded in
// place on first start, every value kept byte for byte.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

#include "kv_store.h"
#include "store_test_support.h"

namespace fs = std::filesystem;
using namespace tessaryn::store;
using store_test::fileBytes;
using store_test::TempDir;

namespace {

const fs::path kFixture = fs::path(STORE_FIXTURES) / "workspace-v1.db";

// The first release's rows, read with SQLite alone.
std::map<std::string, std::string> rowsOf(const fs::path& db) {
  std::map<std::string, std::string> out;
  sqlite3* conn = nullptr;
  sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(conn, "SELECT key, value FROM kv;", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    out.emplace(std::string(static_cast<const char*>(sqlite3_column_blob(st, 0)), size_t(sqlite3_column_bytes(st, 0))),
                std::string(static_cast<const char*>(sqlite3_column_blob(st, 1)), size_t(sqlite3_column_bytes(st, 1))));
  sqlite3_finalize(st);
  sqlite3_close(conn);
  return out;
}

// Looks at names only, without filtering on type, so an index of that name would count too.
// Opening read-only never creates a missing file.
bool hasTable(const fs::path& db, const char* name) {
  sqlite3* conn = nullptr;
  sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(conn, "SELECT 1 FROM sqlite_master WHERE name = ?1;", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
  bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  sqlite3_close(conn);
  return found;
}

}  // namespace

TEST(StoreUpgrade, AnOldWorkspaceIsUpgradedInPlaceWithEveryValueKept) {
  TempDir dir;
  fs::create_directories(dir.db().parent_path());
  // The upgrade rewrites the file in place, so the store only ever gets a copy and the fixture
  // stays reusable.
  fs::copy_file(kFixture, dir.db());
  // Must be read before the store opens the file: the upgrade removes the kv table this query
  // needs.
  auto old = rowsOf(dir.db());
  ASSERT_EQ(old.size(), 6u);
  // 5 bytes, a NUL, then 6 because è takes two in UTF-8: 12. Without the length the literal would
  // stop at "avant".
  ASSERT_EQ(old.at("clé nulle"), std::string("avant\0après", 12));
  {
    Opening opening;
    auto store = KvStore::open(dir.db(), opening);
    ASSERT_TRUE(store && opening.kind == Opening::Kind::opened) << opening.reason;
    EXPECT_EQ(store->all(), old);
    EXPECT_GT(store->pieces("qelm:ovr:roman.js")->size(), 2u) << "a long value now lies in pieces";
    // Writes work on the new layout at once.
    ASSERT_TRUE(store->apply({Op::splice("qelm:cur", 0, 5, "essai", 8)}));
  }
  EXPECT_FALSE(hasTable(dir.db(), "kv"));
  EXPECT_TRUE(hasTable(dir.db(), "entry"));
  Opening opening;
  auto again = KvStore::open(dir.db(), opening);
  // The splice replaced the 5 characters at 0 and left ".js". The other five rows must still match
  // the first release's.
  old["qelm:cur"] = "essai.js";
  EXPECT_EQ(again->all(), old);
}

TEST(StoreUpgrade, AnOldWorkspaceIsReadAsItIsWhereItCannotBeUpgraded) {
  TempDir dir;
  auto copy = dir.path / "ancien.db";
  fs::copy_file(kFixture, copy);
  auto bytes = fileBytes(copy);
  auto opened = KvStore::openForReading(copy);
  ASSERT_TRUE(opened) << opened.error();
  auto& reader = opened.value();
  EXPECT_EQ(reader->all(), rowsOf(copy));
  auto chunk = reader->read("qelm:ovr:roman.js", 0, 1024);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->text, rowsOf(copy).at("qelm:ovr:roman.js"));
  EXPECT_TRUE(chunk->done);
  // Closes the reader before the comparison, so that anything written on closing would show as
  // well.
  reader.reset();
  EXPECT_EQ(fileBytes(copy), bytes);
}
