// Small helpers over the SQLite C interface, for the store's own files.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "error_code.h"

namespace tessaryn::store {

// Finalises a prepared statement however the caller leaves.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt != nullptr; }
  // Binds return SQLite's code; a failed bind leaves the statement
  // refusing to step with it (SQLITE_MISUSE), checked by `bound()`.
  int bind(int index, std::string_view text) {
    return keep(sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
  }
  int bindBlob(int index, std::string_view bytes) {
    return keep(sqlite3_bind_blob64(stmt, index, bytes.data(), bytes.size(), SQLITE_STATIC));
  }
  int bind(int index, sqlite3_int64 value) { return keep(sqlite3_bind_int64(stmt, index, value)); }
  // The first failed bind since the statement was prepared or reset, or SQLITE_OK.
  int bound() const { return bindError; }
  // Resets for the next row and forgets the binds' failures.
  void reset() {
    sqlite3_reset(stmt);
    bindError = SQLITE_OK;
  }
  // Steps unless a bind failed: then that bind's code.
  int step() { return bindError != SQLITE_OK ? bindError : sqlite3_step(stmt); }
  std::string_view text(int column) const {
    auto data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    return data ? std::string_view(data, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string_view();
  }
  sqlite3_int64 integer(int column) const { return sqlite3_column_int64(stmt, column); }

 private:
  int bindError = SQLITE_OK;
  int keep(int rc) {
    if (rc != SQLITE_OK && bindError == SQLITE_OK) bindError = rc;
    return rc;
  }
};

// SQLITE_OK when the database passes PRAGMA quick_check, SQLITE_CORRUPT
// when it does not, else the code that kept it from being checked.
int quickCheck(sqlite3* db);

// The code of an SQLite failure (its primary result code decides).
Error errorOf(int rc);

}  // namespace tessaryn::store
