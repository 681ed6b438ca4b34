/*
 * Loads a workspace into a map through the given connection, choosing the layout by the tables it
 * finds. In the piece layout it walks the entries and joins each one's pieces in list order. One
 * unreadable list or missing piece fails the whole read, so a caller does not receive a partial
 * map.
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
  return sqlite3_step(st.stmt) == SQLITE_ROW;
}

}  // namespace

std::optional<std::map<std::string, std::string>> readAllValues(sqlite3* db, std::string& error) {
  std::map<std::string, std::string> out;
  if (!hasTable(db, "entry")) {
    // Neither table means nothing was stored yet, which is an empty result and not an error.
    if (!hasTable(db, "kv")) return out;  // an empty workspace
    Statement rows(db, "SELECT key, value FROM kv;");
    if (!rows) return error = describe(db, sqlite3_errcode(db)), std::nullopt;
    int rc;
    while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) out.emplace(rows.text(0), rows.text(1));
    // The loop also ends on an error, and only SQLITE_DONE proves that the last row was reached.
    if (rc != SQLITE_DONE) return error = describe(db, rc), std::nullopt;
    return out;
  }
  Statement entries(db, "SELECT key, bytes, pieces FROM entry;");
  Statement piece(db, "SELECT text FROM piece WHERE id = ?1;");
  if (!entries || !piece) return error = describe(db, sqlite3_errcode(db)), std::nullopt;
  int rc;
  while ((rc = sqlite3_step(entries.stmt)) == SQLITE_ROW) {
    auto list = decodePieceList(entries.text(2));
    if (!list) return error = "la liste des morceaux d'une valeur est illisible", std::nullopt;
    std::string value;
    value.reserve(static_cast<size_t>(entries.integer(1)));
    for (const auto& p : *list) {
      // One statement serves all the pieces; SQLite requires a reset before new values are bound.
      sqlite3_reset(piece.stmt);
      piece.bind(1, static_cast<sqlite3_int64>(p.id));
      // SQLITE_DONE here means that no row has this id, which is a different failure from a read
      // error.
      if (int step = sqlite3_step(piece.stmt); step != SQLITE_ROW)
        return error = step == SQLITE_DONE ? "un morceau d'une valeur manque" : describe(db, step), std::nullopt;
      value.append(piece.text(0));
    }
    out.emplace(entries.text(0), std::move(value));
  }
  if (rc != SQLITE_DONE) return error = describe(db, rc), std::nullopt;
  return out;
}

}  // namespace tessaryn::store
