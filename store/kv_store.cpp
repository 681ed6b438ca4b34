#include "kv_store.h"

#include <glib.h>
#include <sqlite3.h>

#include <chrono>
#include <system_error>

namespace tessaryn::store {
namespace {

// Finalises a prepared statement however the caller leaves.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt != nullptr; }
};

std::string describe(sqlite3* db, int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL: return "le disque est plein";
    case SQLITE_READONLY: return "le dossier de l'atelier est en lecture seule";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "la base de l'atelier est verrouillée par un autre programme";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "la base de l'atelier est endommagée";
    case SQLITE_CANTOPEN: return "la base de l'atelier ne peut pas être ouverte";
    case SQLITE_IOERR: return "erreur d'écriture sur le disque";
    default: return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  }
}

std::filesystem::path asideName(const std::filesystem::path& path) {
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  std::filesystem::path candidate = path;
  candidate += ".illisible-" + std::to_string(stamp);
  for (int n = 2; std::filesystem::exists(candidate); ++n) {
    candidate = path;
    candidate += ".illisible-" + std::to_string(stamp) + "-" + std::to_string(n);
  }
  return candidate;
}

}  // namespace

std::filesystem::path defaultPath() {
  return std::filesystem::path(g_get_user_data_dir()) / "tessaryn" / "workspace.db";
}

KvStore::KvStore(std::filesystem::path path, Options options) : path_(std::move(path)), options_(options) {}

KvStore::~KvStore() { sqlite3_close_v2(db_); }

Status KvStore::exec(const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  sqlite3_free(err);
  if (rc != SQLITE_OK) return Status::failure(describe(db_, rc));
  return Status::success();
}

Status KvStore::openDatabase() {
  sqlite3_close_v2(db_);
  db_ = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return Status::failure(describe(db_, rc));
  sqlite3_busy_timeout(db_, options_.busyTimeoutMs);
  if (options_.maxPageCount > 0) {
    auto pragma = "PRAGMA max_page_count=" + std::to_string(options_.maxPageCount) + ";";
    if (auto s = exec(pragma.c_str()); !s) return s;
  }
  // WAL with FULL sync: each acknowledged write survives a power cut.
  if (auto s = exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"); !s) return s;
  if (auto s = exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"); !s)
    return s;
  // Structure first (cheap), then every value, which start-up needs anyway.
  Statement check(db_, "PRAGMA quick_check;");
  if (!check || sqlite3_step(check.stmt) != SQLITE_ROW) return Status::failure(describe(db_, sqlite3_errcode(db_)));
  auto verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
  if (!verdict || std::string_view(verdict) != "ok") return Status::failure(describe(db_, SQLITE_CORRUPT));
  return readAll(loaded_);
}

std::unique_ptr<KvStore> KvStore::open(const std::filesystem::path& path, Status& status, Options options) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::unique_ptr<KvStore> store(new KvStore(path, options));
  status = store->openDatabase();
  if (status) return store;
  // Not a usable database: keep it aside, untouched, and start afresh.
  sqlite3_close_v2(store->db_);
  store->db_ = nullptr;
  if (!std::filesystem::exists(path, ec)) return nullptr;
  auto aside = asideName(path);
  std::filesystem::rename(path, aside, ec);
  if (ec) {
    status = Status::failure("la base de l'atelier est illisible et ne peut pas être mise de côté : " + ec.message());
    return nullptr;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path side = path;
    side += suffix;
    std::filesystem::path sideAside = aside;
    sideAside += suffix;
    if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, sideAside, ec);
  }
  store->setAside_ = aside;
  status = store->openDatabase();
  if (!status) return nullptr;
  return store;
}

Status KvStore::set(std::string_view key, std::string_view value) {
  Statement st(db_, "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value;");
  if (!st) return Status::failure(describe(db_, sqlite3_errcode(db_)));
  sqlite3_bind_text(st.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_text64(st.stmt, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
  int rc = sqlite3_step(st.stmt);
  if (rc != SQLITE_DONE) return Status::failure(describe(db_, rc));
  return Status::success();
}

Status KvStore::remove(std::string_view key) {
  Statement st(db_, "DELETE FROM kv WHERE key = ?1;");
  if (!st) return Status::failure(describe(db_, sqlite3_errcode(db_)));
  sqlite3_bind_text(st.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  int rc = sqlite3_step(st.stmt);
  if (rc != SQLITE_DONE) return Status::failure(describe(db_, rc));
  return Status::success();
}

Status KvStore::apply(const std::vector<Change>& changes) {
  if (auto s = exec("BEGIN IMMEDIATE;"); !s) return s;
  for (const auto& change : changes) {
    auto s = change.value ? set(change.key, *change.value) : remove(change.key);
    if (!s) {
      exec("ROLLBACK;");
      return s;
    }
  }
  if (auto s = exec("COMMIT;"); !s) {
    exec("ROLLBACK;");
    return s;
  }
  return Status::success();
}

std::optional<std::string> KvStore::get(std::string_view key) const {
  Statement st(db_, "SELECT value FROM kv WHERE key = ?1;");
  if (!st) return std::nullopt;
  sqlite3_bind_text(st.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (sqlite3_step(st.stmt) != SQLITE_ROW) return std::nullopt;
  auto text = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
  return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st.stmt, 0)));
}

std::map<std::string, std::string> KvStore::all() const {
  std::map<std::string, std::string> out;
  readAll(out);
  return out;
}

Status KvStore::readAll(std::map<std::string, std::string>& out) const {
  out.clear();
  Statement st(db_, "SELECT key, value FROM kv;");
  if (!st) return Status::failure(describe(db_, sqlite3_errcode(db_)));
  int rc;
  while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
    auto k = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
    auto v = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 1));
    out.emplace(std::string(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(st.stmt, 0))),
                std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(st.stmt, 1))));
  }
  if (rc != SQLITE_DONE) return Status::failure(describe(db_, rc));
  return Status::success();
}

}  // namespace tessaryn::store
