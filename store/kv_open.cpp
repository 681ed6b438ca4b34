// Opening the workspace: a damaged file is set aside, a locked one is left
// alone, a read-only one is shown as it is, an old layout is upgraded.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "kv_store.h"
#include "lock_holder.h"
#include "sqlite_util.h"

namespace fs = std::filesystem;

namespace tessaryn::store {
namespace {

constexpr int kLayout = 2;  // entry + piece tables; 0 is one row per key (table kv)

enum class Trouble { none, locked, damaged, cannotWrite, other };

Trouble classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK: return Trouble::none;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Trouble::locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Trouble::damaged;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_FULL: return Trouble::cannotWrite;
    default: return Trouble::other;
  }
}

struct Attempt {
  int rc = SQLITE_OK;
  std::string message;
};

fs::path sibling(const fs::path& path, const char* suffix) {
  fs::path out = path;
  out += suffix;
  return out;
}

bool isRegularOrAbsent(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return true;
  return S_ISREG(st.st_mode);
}

bool present(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Why nothing can be written here, in the author's words; empty when it can.
std::string whyReadOnly(const fs::path& path) {
  auto folder = path.parent_path();
  struct statvfs vfs {};
  if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
    return "le disque qui contient le dossier « " + folder.string() + " » est monté en lecture seule";
  if (::access(folder.c_str(), W_OK) != 0)
    return "le dossier « " + folder.string() + " » n'est pas accessible en écriture (droits du dossier)";
  if (present(path) && ::access(path.c_str(), W_OK) != 0)
    return "le fichier « " + path.string() + " » est protégé en écriture";
  return {};
}

fs::path asideName(const fs::path& path) {
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                   .count();
  fs::path candidate = sibling(path, (".illisible-" + std::to_string(stamp)).c_str());
  for (int n = 2; present(candidate); ++n)
    candidate = sibling(path, (".illisible-" + std::to_string(stamp) + "-" + std::to_string(n)).c_str());
  return candidate;
}

// Renames the database and its side files aside, untouched (a symlink is
// moved as the link, never followed).
std::optional<fs::path> setAside(const fs::path& path, std::string& error) {
  auto aside = asideName(path);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    error = "la base de l'atelier est illisible et ne peut pas être mise de côté : " + ec.message();
    return std::nullopt;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    if (present(sibling(path, suffix))) fs::rename(sibling(path, suffix), sibling(aside, suffix), ec);
  return aside;
}

std::string uriOf(const fs::path& path) {
  std::string out = "file:";
  for (unsigned char c : path.string()) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "?immutable=1";
}

int execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// "ok" from quick_check, or the failure code. A page the disk failed to
// give ("unable to get the page. error code=…") is an I/O error, not damage:
// a healthy file is never set aside for one failed read.
int quickCheckOnce(sqlite3* db) {
  Statement check(db, "PRAGMA quick_check;");
  if (!check) return sqlite3_errcode(db);
  int rc = sqlite3_step(check.stmt);
  if (rc != SQLITE_ROW) return rc;
  if (check.text(0) == "ok") return SQLITE_OK;
  return check.text(0).find("error code=") != std::string_view::npos ? SQLITE_IOERR : SQLITE_CORRUPT;
}

// Damage stays; a passing fault does not: a file is damaged only when two checks say so.
int quickCheck(sqlite3* db) {
  int rc = quickCheckOnce(db);
  return rc == SQLITE_OK || (rc & 0xff) == SQLITE_BUSY ? rc : quickCheckOnce(db);
}

bool hasTable(sqlite3* db, const char* name) {
  Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1;");
  st.bind(1, std::string_view(name));
  return st && sqlite3_step(st.stmt) == SQLITE_ROW;
}

}  // namespace

struct Opener {
  static Db connect(const std::string& name, int flags, int& rc) {
    sqlite3* raw = nullptr;
    rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    Db db(raw);
    if (rc == SQLITE_OK) sqlite3_extended_result_codes(db.get(), 0);
    return db;
  }

  // Read and write: WAL, checked, on the current layout (an old one is
  // upgraded in the same transaction that checks it).
  static Attempt readWrite(KvStore& store) {
    int rc;
    store.writer_ = connect(store.path_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, rc);
    sqlite3* db = store.writer_.get();
    if (rc != SQLITE_OK) return {rc, describe(db, rc)};
    sqlite3_busy_timeout(db, store.options_.startWaitMs);
    // WAL with FULL sync: each acknowledged write survives a power cut; the
    // log is cut back after each checkpoint so it never holds the workspace.
    if ((rc = execute(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA journal_size_limit=4194304;")))
      return {rc, describe(db, rc)};
    if ((rc = quickCheck(db))) return {rc, describe(db, rc)};
    if ((rc = execute(db, "BEGIN IMMEDIATE;"))) return {rc, describe(db, rc)};
    rc = prepareLayout(store);
    rc = rc ? rc : execute(db, "COMMIT;");
    if (rc) {
      execute(db, "ROLLBACK;");
      return {rc, describe(db, rc)};
    }
    sqlite3_busy_timeout(db, store.options_.busyTimeoutMs);
    if (store.options_.maxPageCount > 0) {
      auto pragma = "PRAGMA max_page_count=" + std::to_string(store.options_.maxPageCount) + ";";
      execute(db, pragma.c_str());
    }
    store.reader_ = connect(store.path_.string(), SQLITE_OPEN_READONLY, rc);
    if (rc != SQLITE_OK) return {rc, describe(store.reader_.get(), rc)};
    sqlite3_busy_timeout(store.reader_.get(), store.options_.busyTimeoutMs);
    return {};
  }

  // Creates the tables, or moves the values of the first layout into pieces.
  static int prepareLayout(KvStore& store) {
    sqlite3* db = store.writer_.get();
    bool current = hasTable(db, "entry");
    bool old = hasTable(db, "kv");
    if (!current) {
      int rc = execute(db,
                       "CREATE TABLE entry (key TEXT PRIMARY KEY NOT NULL, units INTEGER NOT NULL, "
                       "bytes INTEGER NOT NULL, rev INTEGER NOT NULL, pieces BLOB NOT NULL);"
                       "CREATE TABLE piece (id INTEGER PRIMARY KEY, text TEXT NOT NULL);");
      if (rc) return rc;
    }
    if (old) {
      Statement rows(db, "SELECT key, value FROM kv;");
      if (!rows) return sqlite3_errcode(db);
      int rc;
      while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
        auto s = store.setValue(rows.text(0), rows.text(1));
        if (!s) return sqlite3_errcode(db) ? sqlite3_errcode(db) : SQLITE_ERROR;
      }
      if (rc != SQLITE_DONE) return rc;
      sqlite3_reset(rows.stmt);
      if ((rc = execute(db, "DROP TABLE kv;"))) return rc;
    }
    if (!current || old) {
      auto pragma = "PRAGMA user_version=" + std::to_string(kLayout) + ";";
      if (int rc = execute(db, pragma.c_str())) return rc;
    }
    return countChanges(db);
  }

  // A counter that every commit changing a value moves on, kept by triggers
  // so that any program writing the file moves it too, and an identity drawn
  // once per workspace file: whether anything changed since a snapshot is
  // then told without reading the values.
  static int countChanges(sqlite3* db) {
    return execute(db,
                   "CREATE TABLE IF NOT EXISTS change (id INTEGER PRIMARY KEY CHECK (id = 1), "
                   "workspace TEXT NOT NULL, n INTEGER NOT NULL);"
                   "INSERT OR IGNORE INTO change(id, workspace, n) VALUES(1, lower(hex(randomblob(16))), 0);"
                   "CREATE TRIGGER IF NOT EXISTS change_on_insert AFTER INSERT ON entry "
                   "BEGIN UPDATE change SET n = n + 1 WHERE id = 1; END;"
                   "CREATE TRIGGER IF NOT EXISTS change_on_update AFTER UPDATE ON entry "
                   "BEGIN UPDATE change SET n = n + 1 WHERE id = 1; END;"
                   "CREATE TRIGGER IF NOT EXISTS change_on_delete AFTER DELETE ON entry "
                   "BEGIN UPDATE change SET n = n + 1 WHERE id = 1; END;");
  }

  // Read only: the file as it is, through the log when it can be read,
  // else as an unchanging file.
  static Attempt readOnly(KvStore& store) {
    int rc;
    store.writer_.reset();
    store.readOnly_ = true;
    for (bool immutable : {false, true}) {
      auto name = immutable ? uriOf(store.path_) : store.path_.string();
      int flags = SQLITE_OPEN_READONLY | (immutable ? SQLITE_OPEN_URI : 0);
      store.reader_ = connect(name, flags, rc);
      sqlite3* db = store.reader_.get();
      if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, store.options_.startWaitMs);
        rc = quickCheck(db);
      }
      if (rc == SQLITE_OK) {
        store.oldLayout_ = !hasTable(db, "entry");
        if (store.oldLayout_ && !hasTable(db, "kv"))
          execute(db, "CREATE TEMP TABLE kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);");
        return {};
      }
      if (classify(rc) == Trouble::damaged || classify(rc) == Trouble::locked) break;
    }
    return {rc, describe(store.reader_.get(), rc)};
  }
};

std::unique_ptr<KvStore> KvStore::open(const fs::path& path, Opening& opening, Options options) {
  opening = {};
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::unique_ptr<KvStore> store(new KvStore(path, options));

  // Only a regular file is a database: a link, a device or a folder in its
  // place is refused as a damaged file is.
  bool strange = false;
  for (const char* suffix : {"", "-wal", "-shm"}) strange = strange || !isRegularOrAbsent(sibling(path, suffix));
  if (strange) {
    auto aside = setAside(path, opening.reason);
    if (!aside) return nullptr;
    opening.kind = Opening::Kind::setAside;
    opening.aside = aside;
    opening.reason = "n'était pas un fichier ordinaire";
  }

  if (!fs::is_directory(path.parent_path(), ec)) {
    opening = {Opening::Kind::failed, "le dossier « " + path.parent_path().string() + " » ne peut pas être créé",
               std::nullopt};
    return nullptr;
  }
  auto readOnlyWhy = whyReadOnly(path);
  Attempt attempt;
  if (readOnlyWhy.empty()) {
    attempt = Opener::readWrite(*store);
    if (classify(attempt.rc) == Trouble::damaged && present(path)) {
      store = std::unique_ptr<KvStore>(new KvStore(path, options));
      auto aside = setAside(path, opening.reason);
      if (!aside) return nullptr;
      opening = {Opening::Kind::setAside, "était illisible", aside};
      attempt = Opener::readWrite(*store);
    }
    if (attempt.rc == SQLITE_OK) {
      if (opening.kind != Opening::Kind::setAside) opening.kind = Opening::Kind::opened;
      return store;
    }
    if (classify(attempt.rc) == Trouble::locked) {
      opening = {Opening::Kind::locked, "la base de l'atelier « " + path.string() + " » est tenue par " +
                                            lockHolder(path),
                 std::nullopt};
      return nullptr;
    }
    if (!present(path)) {
      opening = {Opening::Kind::failed, attempt.message, std::nullopt};
      return nullptr;
    }
    readOnlyWhy = attempt.message;  // e.g. the disk is full: the work can still be shown
  } else if (!present(path)) {
    opening = {Opening::Kind::failed, readOnlyWhy, std::nullopt};
    return nullptr;
  }

  store = std::unique_ptr<KvStore>(new KvStore(path, options));
  attempt = Opener::readOnly(*store);
  if (attempt.rc != SQLITE_OK) {
    auto trouble = classify(attempt.rc);
    opening = {trouble == Trouble::locked ? Opening::Kind::locked : Opening::Kind::failed,
               trouble == Trouble::locked ? "la base de l'atelier « " + path.string() + " » est tenue par " +
                                                lockHolder(path)
                                          : attempt.message + " (" + readOnlyWhy + ")",
               std::nullopt};
    return nullptr;
  }
  store->readOnlyReason_ = readOnlyWhy;
  opening = {Opening::Kind::readOnly, readOnlyWhy, std::nullopt};
  return store;
}

std::unique_ptr<KvStore> KvStore::openForReading(const fs::path& path, std::string& error) {
  if (!present(path)) {
    error = "la base de l'atelier n'existe pas";
    return nullptr;
  }
  if (!isRegularOrAbsent(path)) {
    error = "la base de l'atelier n'est pas un fichier ordinaire";
    return nullptr;
  }
  std::unique_ptr<KvStore> store(new KvStore(path, Options{}));
  store->options_.startWaitMs = 200;
  auto attempt = Opener::readOnly(*store);
  if (attempt.rc != SQLITE_OK) {
    error = classify(attempt.rc) == Trouble::locked
                ? "la base de l'atelier est tenue par " + lockHolder(path)
                : attempt.message;
    return nullptr;
  }
  store->readOnlyReason_ = "ouverte en lecture seule";
  return store;
}

}  // namespace tessaryn::store
