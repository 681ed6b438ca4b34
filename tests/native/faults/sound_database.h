// What every reopened workspace must be after a fault: a database SQLite
// finds sound, each piece named by exactly one value.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "kv_store.h"

namespace faults {

inline void expectSoundDatabase(const std::filesystem::path& path, const tessaryn::store::KvStore& db,
                                const std::string& label) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << label;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, "PRAGMA integrity_check;", -1, &st, nullptr);
  EXPECT_EQ(sqlite3_step(st), SQLITE_ROW) << label;
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") << label;
  sqlite3_finalize(st);
  // None orphaned by a write that half happened.
  sqlite3_prepare_v2(raw, "SELECT count(*) FROM piece;", -1, &st, nullptr);
  sqlite3_step(st);
  const auto stored = static_cast<size_t>(sqlite3_column_int64(st, 0));
  sqlite3_finalize(st);
  sqlite3_close_v2(raw);
  size_t named = 0;
  for (const auto& info : db.list()) named += db.pieces(info.key)->size();
  EXPECT_EQ(stored, named) << label << ": pieces no value names";
}

}  // namespace faults
