/*
 * Reads a workspace database through SQLite without writing to it. readWorkspace opens a
 * transaction on the caller's SourceConnection, takes the data version, the change stamp and the
 * values from that one state, then ends it. The connection outlives the read, so its counters can
 * later tell whether something was committed. quickCheck uses a short-lived connection of its own.
 */
#include "snapshot_copy.h"

#include "sqlite_util.h"

#include <sqlite3.h>

#include "kv_read_all.h"

namespace tessaryn::backups {
namespace {

constexpr int kBusyTimeoutMs = 2000;

struct Connection {
  sqlite3* db = nullptr;
  Connection(const std::filesystem::path& file, int flags) {
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      // SQLite usually hands back a handle even when opening fails, and it must be closed. Setting
      // it to null makes the destructor's close do nothing.
      sqlite3_close_v2(db);
      db = nullptr;
    } else {
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
    }
  }
  ~Connection() { sqlite3_close_v2(db); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

bool exec(sqlite3* db, const char* sql, Error& error) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) error = store::errorOf(rc);
  return rc == SQLITE_OK;
}

// Gives -1 when the statement fails or returns no row.
long long pragmaNumber(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  long long value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    value = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return value;
}

}  // namespace

SourceConnection::SourceConnection(const std::filesystem::path& workspace) {
  if (sqlite3_open_v2(workspace.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    db = nullptr;
    return;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
}

SourceConnection::~SourceConnection() { sqlite3_close_v2(db); }

// Comparable only with numbers from this same connection; -1 when it is not open.
long long SourceConnection::dataVersion() const { return db ? pragmaNumber(db, "PRAGMA data_version;") : -1; }

std::optional<ChangeStamp> SourceConnection::changeStamp() const {
  sqlite3_stmt* st = nullptr;
  std::optional<ChangeStamp> stamp;
  if (db && sqlite3_prepare_v2(db, "SELECT workspace, n FROM change WHERE id = 1;", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    // The text belongs to the statement, so it is copied into the stamp before finalize frees it.
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (text) stamp = ChangeStamp{text, sqlite3_column_int64(st, 1)};
  }
  sqlite3_finalize(st);
  return stamp;
}

std::optional<WorkspaceState> readWorkspace(SourceConnection& source, Error& error) {
  if (!source.ok()) {
    error = Error{ErrorCode::workspaceUnreadable};
    return std::nullopt;
  }
  // Held until the last value is read: every statement sees the same state.
  if (!exec(source.db, "BEGIN; SELECT count(*) FROM sqlite_schema;", error)) return std::nullopt;
  WorkspaceState state;
  // Read inside the transaction: taken afterwards, it could count a commit whose values were not
  // read.
  state.dataVersion = source.dataVersion();
  state.stamp = source.changeStamp();
  auto values = store::readAllValues(source.db);
  Error ignored;
  // Ends the transaction whether or not the read worked, since a BEGIN inside an open one fails.
  // Its own error is kept apart so that it cannot hide the one from reading.
  exec(source.db, "ROLLBACK;", ignored);
  if (!values) {
    error = values.error();
    return std::nullopt;
  }
  state.values = std::move(values).value();
  return state;
}

bool quickCheck(const std::filesystem::path& file) {
  Connection db(file, SQLITE_OPEN_READONLY);
  return db.db && store::quickCheck(db.db) == SQLITE_OK;
}

}  // namespace tessaryn::backups
