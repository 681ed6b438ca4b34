// Opening the workspace: a damaged file is set aside, a locked one is left
// alone, a read-only one is shown as it is, an old layout is upgraded.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "errno_error.h"
#include "kv_store.h"
#include "lock_holder.h"
#include "sqlite_util.h"

namespace fs = std::filesystem;

namespace tessaryn::store {
namespace {

constexpr int kLayout = 2;  // entry + piece tables; 0 is one row per key (table kv)

enum class Trouble { none, locked, damaged, cannotWrite, other };

// Masking to the low byte reduces an extended code to its primary one. open gives special
// treatment only to damaged and locked; other failures lead to a read-only attempt when the file
// exists.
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
  Error error;
  // The file is a database, but not laid out as ours: `error` says what was found.
  bool foreign = false;
};

Attempt failedWith(int rc) { return {rc, errorOf(rc)}; }

// += appends to the file name without a separator, so workspace.db becomes workspace.db-wal; /=
// would make a path below it.
fs::path sibling(const fs::path& path, const char* suffix) {
  fs::path out = path;
  out += suffix;
  return out;
}

// lstat looks at a link itself rather than its target, so a link to a good database still counts
// as not regular. A path that lstat cannot examine counts as absent.
bool isRegularOrAbsent(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return true;
  return S_ISREG(st.st_mode);
}

// A dangling link counts as present, because lstat does not follow it.
bool present(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Why nothing can be written here; nothing when it can.
std::optional<Error> whyReadOnly(const fs::path& path) {
  auto folder = path.parent_path();
  struct statvfs vfs {};
  if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
    return Error{ErrorCode::diskMountedReadOnly, folder.string()};
  if (::access(folder.c_str(), W_OK) != 0) return Error{ErrorCode::folderNotWritable, folder.string()};
  if (present(path) && ::access(path.c_str(), W_OK) != 0) return Error{ErrorCode::fileWriteProtected, path.string()};
  return std::nullopt;
}



fs::path asideName(const fs::path& path) {
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                   .count();
  // A taken name gets -2, then -3 and so on, so that an earlier file set aside is not replaced by
  // the rename.
  fs::path candidate = sibling(path, (".illisible-" + std::to_string(stamp)).c_str());
  for (int n = 2; present(candidate); ++n)
    candidate = sibling(path, (".illisible-" + std::to_string(stamp) + "-" + std::to_string(n)).c_str());
  return candidate;
}

// Renames the database and its side files aside, untouched (a symlink is
// moved as the link, never followed).
std::optional<fs::path> setAside(const fs::path& path, Error& error) {
  auto aside = asideName(path);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    error = Error{ErrorCode::workspaceCannotBeSetAside, path.string()}.because(tessaryn::errnoError(ec.value()));
    return std::nullopt;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    if (present(sibling(path, suffix))) fs::rename(sibling(path, suffix), sibling(aside, suffix), ec);
  return aside;
}

std::string uriOf(const fs::path& path) {
  std::string out = "file:";
  for (unsigned char c : path.string()) {
    // These three characters have a meaning in a URI and would cut or alter the path. '#' is 0x23,
    // so its two halves give "%23".
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  // immutable=1 makes SQLite skip locking and change detection, which lets it open a file where it
  // cannot create side files.
  return out + "?immutable=1";
}

int execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

bool hasTable(sqlite3* db, const char* name) {
  Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1;");
  if (!st) return false;
  st.bind(1, std::string_view(name));
  return st.step() == SQLITE_ROW;
}

// The tables of our layouts, each with its columns in order.
struct TableShape {
  const char* name;
  const char* columns;
};
constexpr TableShape kOurTables[] = {
    {"entry", "key,units,bytes,rev,pieces"},
    {"piece", "id,text"},
    {"change", "id,workspace,n"},  // the change counter the snapshots read
    {"kv", "key,value"},  // the first layout
};

// Nothing when every table is one of ours with our columns (or there is
// none yet); else what was found: the first table that is not ours, or a
// layout newer than this version knows. `rc` gets a read failure.
std::optional<std::string> foreignLayout(sqlite3* db, int& rc) {
  rc = SQLITE_OK;
  Statement tables(db,
                   "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                   "ORDER BY name;");
  Statement columns(db,
                    "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info(?1) ORDER BY cid);");
  Statement version(db, "PRAGMA user_version;");
  if (!tables || !columns || !version) return rc = sqlite3_errcode(db), std::nullopt;
  int step;
  while ((step = tables.step()) == SQLITE_ROW) {
    std::string name(tables.text(0));
    const TableShape* ours = nullptr;
    for (const auto& t : kOurTables)
      if (name == t.name) ours = &t;
    if (!ours) return "table " + name;
    columns.reset();
    columns.bind(1, name);
    if ((step = columns.step()) != SQLITE_ROW) return rc = step, std::nullopt;
    if (columns.text(0) != ours->columns) return "table " + name + "(" + std::string(columns.text(0)) + ")";
  }
  if (step != SQLITE_DONE) return rc = step, std::nullopt;
  if ((step = version.step()) != SQLITE_ROW) return rc = step, std::nullopt;
  if (version.integer(0) > kLayout) return "user_version " + std::to_string(version.integer(0));
  return std::nullopt;
}

}  // namespace

namespace {

// "ok" from quick_check, or the failure code. A page the disk failed to
// give ("unable to get the page. error code=…") is an I/O error, not damage:
// a healthy file is never set aside for one failed read.
int quickCheckOnce(sqlite3* db) {
  Statement check(db, "PRAGMA quick_check;");
  if (!check) return sqlite3_errcode(db);
  int rc = check.step();
  if (rc != SQLITE_ROW) return rc;
  if (check.text(0) == "ok") return SQLITE_OK;
  return check.text(0).find("error code=") != std::string_view::npos ? SQLITE_IOERR : SQLITE_CORRUPT;
}

}  // namespace

// Damage stays; a passing fault does not: a file is damaged only when two checks say so.
int quickCheck(sqlite3* db) {
  int rc = quickCheckOnce(db);
  return rc == SQLITE_OK || (rc & 0xff) == SQLITE_BUSY ? rc : quickCheckOnce(db);
}

struct Opener {
  static Db connect(const std::string& name, int flags, int& rc) {
    sqlite3* raw = nullptr;
    // NOFOLLOW makes SQLite itself refuse a symbolic link, even one put there after open looked at
    // the path.
    rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Wrapped before rc is examined, because sqlite3_open_v2 usually hands back a handle on
    // failure too, and that handle must be closed.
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
    if (rc != SQLITE_OK) return failedWith(rc);
    sqlite3_busy_timeout(db, store.options_.startWaitMs);
    // A file laid out by another program (or a layout we do not know) is
    // never written into: it is told and set aside before anything changes.
    if ((rc = quickCheck(db))) return failedWith(rc);
    if (auto found = foreignLayout(db, rc)) return {SQLITE_OK, {ErrorCode::workspaceForeignLayout, *found}, true};
    if (rc) return failedWith(rc);
    // WAL with FULL sync: each acknowledged write survives a power cut; the
    // log is cut back after each checkpoint so it never holds the workspace.
    if ((rc = execute(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA journal_size_limit=4194304;")))
      return failedWith(rc);
    if ((rc = execute(db, "BEGIN IMMEDIATE;"))) return failedWith(rc);
    rc = prepareLayout(store);
    rc = rc ? rc : execute(db, "COMMIT;");
    if (rc) {
      execute(db, "ROLLBACK;");
      return failedWith(rc);
    }
    sqlite3_busy_timeout(db, store.options_.busyTimeoutMs);
    if (store.options_.maxPageCount > 0) {
      auto pragma = "PRAGMA max_page_count=" + std::to_string(store.options_.maxPageCount) + ";";
      Statement limit(db, pragma.c_str());
      // The pragma answers the limit it set (never below the file's size):
      // one that did not take is a failure, not a silent absence of limit.
      if (!limit) return failedWith(sqlite3_errcode(db));
      if ((rc = limit.step()) != SQLITE_ROW) return failedWith(rc);
      if (limit.integer(0) < store.options_.maxPageCount) return failedWith(SQLITE_ERROR);
    }
    store.reader_ = connect(store.path_.string(), SQLITE_OPEN_READONLY, rc);
    if (rc != SQLITE_OK) return failedWith(rc);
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
      while ((rc = rows.step()) == SQLITE_ROW) {
        auto s = store.setValue(rows.text(0), rows.text(1));
        if (!s) return sqlite3_errcode(db) ? sqlite3_errcode(db) : SQLITE_ERROR;
      }
      if (rc != SQLITE_DONE) return rc;
      rows.reset();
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
        if (auto found = foreignLayout(db, rc)) return {SQLITE_OK, {ErrorCode::workspaceForeignLayout, *found}, true};
      }
      if (rc == SQLITE_OK) {
        store.oldLayout_ = !hasTable(db, "entry");
        if (store.oldLayout_ && !hasTable(db, "kv"))
          execute(db, "CREATE TEMP TABLE kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);");
        return {};
      }
      if (classify(rc) == Trouble::damaged || classify(rc) == Trouble::locked) break;
    }
    return failedWith(rc);
  }
};

Error heldBy(const fs::path& path) {
  auto holder = lockHolder(path);
  return holder.empty() ? Error{ErrorCode::workspaceHeldByOther} : Error{ErrorCode::workspaceHeldBy, holder};
}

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
    opening = {Opening::Kind::setAside, {ErrorCode::workspaceNotRegularFile}, aside};
  }

  if (!fs::is_directory(path.parent_path(), ec)) {
    opening = {Opening::Kind::failed, {ErrorCode::folderCannotBeCreated, path.parent_path().string()}, std::nullopt};
    return nullptr;
  }
  auto readOnlyWhy = whyReadOnly(path);
  Attempt attempt;
  if (!readOnlyWhy) {
    attempt = Opener::readWrite(*store);
    // A damaged file, or one that is not laid out as ours, is kept aside
    // untouched and a fresh workspace takes its place.
    if ((attempt.foreign || classify(attempt.rc) == Trouble::damaged) && present(path)) {
      Error found = attempt.foreign ? attempt.error : Error{ErrorCode::workspaceUnreadableFile};
      store = std::unique_ptr<KvStore>(new KvStore(path, options));
      auto aside = setAside(path, opening.reason);
      if (!aside) return nullptr;
      opening = {Opening::Kind::setAside, found, aside};
      attempt = Opener::readWrite(*store);
    }
    if (attempt.rc == SQLITE_OK && !attempt.foreign) {
      if (opening.kind != Opening::Kind::setAside) opening.kind = Opening::Kind::opened;
      return store;
    }
    if (classify(attempt.rc) == Trouble::locked) {
      opening = {Opening::Kind::locked, heldBy(path), std::nullopt};
      return nullptr;
    }
    if (!present(path) || attempt.foreign) {
      opening = {Opening::Kind::failed, attempt.error, std::nullopt};
      return nullptr;
    }
    readOnlyWhy = attempt.error;  // e.g. the disk is full: the work can still be shown
  } else if (!present(path)) {
    opening = {Opening::Kind::failed, *readOnlyWhy, std::nullopt};
    return nullptr;
  }

  store = std::unique_ptr<KvStore>(new KvStore(path, options));
  attempt = Opener::readOnly(*store);
  if (attempt.foreign) {
    // Not ours, and it cannot be set aside here: nothing of it is shown.
    opening = {Opening::Kind::failed, attempt.error.because(*readOnlyWhy), std::nullopt};
    return nullptr;
  }
  if (attempt.rc != SQLITE_OK) {
    auto trouble = classify(attempt.rc);
    opening = {trouble == Trouble::locked ? Opening::Kind::locked : Opening::Kind::failed,
               trouble == Trouble::locked ? heldBy(path) : attempt.error.because(*readOnlyWhy), std::nullopt};
    return nullptr;
  }
  store->readOnlyReason_ = *readOnlyWhy;
  opening = {Opening::Kind::readOnly, *readOnlyWhy, std::nullopt};
  return store;
}

tessaryn::Result<std::unique_ptr<KvStore>> KvStore::openForReading(const fs::path& path) {
  if (!present(path)) return Error{ErrorCode::workspaceMissing};
  if (!isRegularOrAbsent(path)) return Error{ErrorCode::workspaceNotRegularFile};
  std::unique_ptr<KvStore> store(new KvStore(path, Options{}));
  store->options_.startWaitMs = 200;
  auto attempt = Opener::readOnly(*store);
  if (attempt.foreign) return attempt.error;
  if (attempt.rc != SQLITE_OK) return classify(attempt.rc) == Trouble::locked ? heldBy(path) : attempt.error;
  store->readOnlyReason_ = {ErrorCode::workspaceReadOnly};
  return store;
}

}  // namespace tessaryn::store
