// Small helpers over the SQLite C interface, for the store's own files.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace tessaryn::store {

// Finalises a prepared statement however the caller leaves.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt != nullptr; }
  void bind(int index, std::string_view text) {
    sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  void bindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob64(stmt, index, bytes.data(), bytes.size(), SQLITE_STATIC);
  }
  void bind(int index, sqlite3_int64 value) { sqlite3_bind_int64(stmt, index, value); }
  std::string_view text(int column) const {
    auto data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    return data ? std::string_view(data, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string_view();
  }
  sqlite3_int64 integer(int column) const { return sqlite3_column_int64(stmt, column); }
};

// The author's words for an SQLite failure.
std::string describe(sqlite3* db, int rc);

}  // namespace tessaryn::store
