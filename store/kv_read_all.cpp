/*
 * Loads a whole workspace into one map, picking the layout by which table exists: entry with its
 * piece rows first, else kv with one row per key. It opens no transaction itself, so the table
 * checks and the later queries see one state only when the caller holds a transaction around the
 * call. The first failure ends the read, and no partial map is returned.
 */
#include "kv_read_all.h"

#include "pieces.h"
#include "sqlite_util.h"

namespace tessaryn::store {
namespace {

bool hasTable(sqlite3* db, const char* name) {
  Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1;");
  if (!st) return false;
  st.bind(1, std::string_view(name));
  return st.step() == SQLITE_ROW;
}

}  // namespace

Result<std::map<std::string, std::string>> readAllValues(sqlite3* db) {
  std::map<std::string, std::string> out;
  if (!hasTable(db, "entry")) {
    if (!hasTable(db, "kv")) return out;  // an empty workspace
    Statement rows(db, "SELECT key, value FROM kv;");
    if (!rows) return errorOf(sqlite3_errcode(db));
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW) out.emplace(rows.text(0), rows.text(1));
    if (rc != SQLITE_DONE) return errorOf(rc);
    return out;
  }
  Statement entries(db, "SELECT key, bytes, pieces FROM entry;");
  Statement piece(db, "SELECT text FROM piece WHERE id = ?1;");
  if (!entries || !piece) return errorOf(sqlite3_errcode(db));
  int rc;
  while ((rc = entries.step()) == SQLITE_ROW) {
    auto list = decodePieceList(entries.text(2));
    if (!list) return Error{ErrorCode::pieceListUnreadable, std::string(entries.text(0))};
    std::string value;
    value.reserve(static_cast<size_t>(entries.integer(1)));
    for (const auto& p : *list) {
      // One prepared statement serves every piece, and SQLite refuses new bindings on a stepped
      // statement until it is reset.
      piece.reset();
      piece.bind(1, static_cast<sqlite3_int64>(p.id));
      // SQLITE_DONE means the id has no row, reported with the key; other codes are SQLite's own
      // failures.
      if (int step = piece.step(); step != SQLITE_ROW)
        return step == SQLITE_DONE ? Error{ErrorCode::pieceMissing, std::string(entries.text(0))} : errorOf(step);
      value.append(piece.text(0));
    }
    out.emplace(entries.text(0), std::move(value));
  }
  if (rc != SQLITE_DONE) return errorOf(rc);
  return out;
}

}  // namespace tessaryn::store
