#include "snapshot_copy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tessaryn::backups {
namespace {

constexpr int kBusyTimeoutMs = 2000;
constexpr int kBusyRetries = 200;

struct Connection {
  sqlite3* db = nullptr;
  Connection(const std::filesystem::path& file, int flags) {
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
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

bool exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) error = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

long long pragmaNumber(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  long long value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    value = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return value;
}

// One flush of the finished file, rather than one per page written.
bool syncFile(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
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

long long SourceConnection::dataVersion() const { return db ? pragmaNumber(db, "PRAGMA data_version;") : -1; }

CopyResult copyWorkspace(SourceConnection& source, const std::filesystem::path& dest, const CopyOptions& options) {
  CopyResult result;
  if (!source.ok()) {
    result.error = "l'atelier ne peut pas être lu";
    return result;
  }
  std::error_code ec;
  std::filesystem::remove(dest, ec);
  Connection out(dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!out.db) {
    result.error = "la sauvegarde ne peut pas être créée";
    return result;
  }
  // The file is flushed once, whole, at the end; no journal for a file nobody else sees.
  if (!exec(out.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", result.error)) return result;

  // Held until the last page: every step reads the same state of the workspace.
  if (!exec(source.db, "BEGIN; SELECT count(*) FROM sqlite_schema;", result.error)) return result;
  result.dataVersion = source.dataVersion();
  sqlite3_backup* backup = sqlite3_backup_init(out.db, "main", source.db, "main");
  if (!backup) {
    result.error = sqlite3_errmsg(out.db);
    std::string ignored;
    exec(source.db, "ROLLBACK;", ignored);
    return result;
  }
  int rc = SQLITE_OK;
  int busy = 0;
  while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    if (options.cancelled && options.cancelled()) {
      result.cancelled = true;
      break;
    }
    rc = sqlite3_backup_step(backup, options.pagesPerStep);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      if (++busy > kBusyRetries) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
      std::this_thread::yield();
    }
  }
  sqlite3_backup_finish(backup);
  std::string ignored;
  exec(source.db, "ROLLBACK;", ignored);
  if (result.cancelled || rc != SQLITE_DONE) {
    if (!result.cancelled) result.error = sqlite3_errstr(rc);
    return result;
  }
  // A file of its own, readable without the write-ahead log of the source.
  if (!exec(out.db, "PRAGMA journal_mode=DELETE;", result.error)) return result;
  sqlite3_close_v2(out.db);
  out.db = nullptr;
  if (!syncFile(dest)) {
    result.error = "la sauvegarde ne peut pas être écrite sur le disque";
    return result;
  }
  result.ok = true;
  return result;
}

bool quickCheck(const std::filesystem::path& file, std::string& verdict) {
  Connection db(file, SQLITE_OPEN_READONLY);
  if (!db.db) {
    verdict = "illisible";
    return false;
  }
  sqlite3_stmt* st = nullptr;
  verdict.clear();
  int rc = sqlite3_prepare_v2(db.db, "PRAGMA quick_check;", -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      auto line = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      if (!verdict.empty()) verdict += "; ";
      verdict += line ? line : "";
    }
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) verdict = sqlite3_errstr(rc);
  return rc == SQLITE_DONE && verdict == "ok";
}

}  // namespace tessaryn::backups
