/*
 * Stores each value as an entry row (sizes, revision, piece list) plus rows of piece text, with
 * one connection for writing and another for reading. Changes go through apply, which opens a
 * transaction, passes the ops on one by one and then commits or rolls back the lot; the write
 * helpers count on that open transaction and simply return on failure. Reads share the reader
 * connection under a mutex, and those that run several statements on a value do so inside one
 * ReadSnapshot.
 */
#include "kv_store.h"

#include <glib.h>

#include <set>

#include "sqlite_util.h"
#include "utf16.h"

namespace tessaryn::store {

// What the store knows of a value without reading its text. Units counts UTF-16 and bytes counts
// UTF-8, both over the whole value; spliceValue checks offsets against the first and keeps both in
// step with the piece list.
struct KvStore::Entry {
  size_t units = 0;
  size_t bytes = 0;
  std::int64_t rev = 0;
  std::vector<PieceRef> pieces;
};

namespace {

// A read transaction: every statement inside sees the same committed state.
// One that cannot end is rolled back, so the reader never stays pinned to
// an old state (and never holds the log from being checkpointed).
struct ReadSnapshot {
  sqlite3* db;
  bool began;
  // A plain BEGIN is deferred: SQLite fixes the state at the first read that follows, not here.
  explicit ReadSnapshot(sqlite3* d)
      : db(d), began(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK) {}
  // Callers declare the mutex lock first, then the snapshot, then the statement. Locals die in
  // reverse order, so the transaction ends after the statement is gone and while the mutex is
  // still held.
  ~ReadSnapshot() {
    if (began && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
      sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
  }
  explicit operator bool() const { return began; }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;
};

Status failed(sqlite3*, int rc) { return errorOf(rc); }

// Gives nothing both for a missing row and for a failed statement. The text is copied out because
// the statement ends with this call.
std::optional<std::string> pieceText(sqlite3* db, std::int64_t id) {
  Statement st(db, "SELECT text FROM piece WHERE id = ?1;");
  if (!st) return std::nullopt;
  st.bind(1, id);
  if (st.step() != SQLITE_ROW) return std::nullopt;
  return std::string(st.text(0));
}

}  // namespace

void DbCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Error errorOf(int rc) {
  // Extended result codes keep the primary code in their low byte: 517 (SQLITE_BUSY_SNAPSHOT) &
  // 0xff is 5, SQLITE_BUSY. The default case reports the full code.
  switch (rc & 0xff) {
    case SQLITE_FULL: return {ErrorCode::diskFull};
    case SQLITE_READONLY: return {ErrorCode::workspaceReadOnly};
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return {ErrorCode::workspaceLocked};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return {ErrorCode::workspaceDamaged};
    case SQLITE_CANTOPEN: return {ErrorCode::workspaceCannotOpen};
    case SQLITE_IOERR: return {ErrorCode::diskWriteError};
    default: return {ErrorCode::databaseError, std::to_string(rc)};
  }
}

std::filesystem::path defaultPath() {
  return std::filesystem::path(g_get_user_data_dir()) / "tessaryn" / "workspace.db";
}

KvStore::KvStore(std::filesystem::path path, Options options) : path_(std::move(path)), options_(options) {}

KvStore::~KvStore() {
  // The reader closes first, since an open read on it could keep the checkpoint from emptying the
  // log. A read-only store has no writer and skips the checkpoint.
  reader_.reset();
  if (writer_) checkpoint();  // leaves no log behind
}

Status KvStore::exec(const char* sql) {
  int rc = sqlite3_exec(writer_.get(), sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? Status::success() : failed(writer_.get(), rc);
}

// Gives the log's space back to the disk: after a refused write (a full
// disk must not stay full of log) and at close. Never waits for a lock.
void KvStore::checkpoint() {
  // With a zero timeout a busy database makes the checkpoint give up at once. Its result is
  // ignored because committed data stays readable in the log; the normal timeout is then restored
  // for later writes.
  sqlite3_busy_timeout(writer_.get(), 0);
  sqlite3_wal_checkpoint_v2(writer_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(writer_.get(), options_.busyTimeoutMs);
}

// The connection is a parameter because writes must look through writer_, where they see the
// uncommitted work of earlier ops in the same batch, while reads use reader_. An absent key, a
// failed statement and an undecodable list all give nothing.
std::optional<KvStore::Entry> KvStore::loadEntry(sqlite3* db, std::string_view key) const {
  Statement st(db, "SELECT units, bytes, rev, pieces FROM entry WHERE key = ?1;");
  if (!st) return std::nullopt;
  st.bind(1, key);
  if (st.step() != SQLITE_ROW) return std::nullopt;
  auto pieces = decodePieceList(st.text(3));
  if (!pieces) return std::nullopt;
  return Entry{static_cast<size_t>(st.integer(0)), static_cast<size_t>(st.integer(1)), st.integer(2),
               std::move(*pieces)};
}

// --- Writes -----------------------------------------------------------------

Status KvStore::set(std::string_view key, std::string_view value) {
  return apply({Op::set(std::string(key), std::string(value))});
}

Status KvStore::remove(std::string_view key) { return apply({Op::erase(std::string(key))}); }

Status KvStore::apply(const std::vector<Op>& ops, std::vector<bool>* misfits) {
  // Filled before any early return, so the caller can index it by op position even when the batch
  // is refused.
  if (misfits) misfits->assign(ops.size(), false);
  if (readOnly_) return readOnlyReason_;
  // IMMEDIATE takes the write lock up front, so a database held by another writer is refused
  // before any op has run.
  Status status = exec("BEGIN IMMEDIATE;");
  // After a splice that did not fit, later splices of that key in the batch
  // were made against a value the store does not hold: none of them applies.
  std::set<std::string_view> astray;
  for (size_t i = 0; status && i < ops.size(); ++i) {
    const Op& op = ops[i];
    // For the ops splice k (does not fit), splice k, set k, splice k: the first is marked by
    // writeOne, the second is marked without being tried, the set clears k because its value is
    // known again, and the last is tried normally.
    bool misfit = op.kind == Op::Kind::splice && astray.count(op.key);
    if (!misfit) status = writeOne(op, misfit);
    if (misfit) astray.insert(op.key);
    if (op.kind != Op::Kind::splice) astray.erase(op.key);
    if (misfits) (*misfits)[i] = misfit;
  }
  if (status) status = exec("COMMIT;");
  if (!status) {
    // The result is ignored: there may be no transaction left to end, if BEGIN failed or SQLite
    // already rolled back by itself. The rollback must precede the checkpoint, which cannot run
    // inside a write transaction.
    sqlite3_exec(writer_.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
    checkpoint();
  }
  return status;
}

Status KvStore::writeOne(const Op& op, bool& misfit) {
  switch (op.kind) {
    case Op::Kind::set: return setValue(op.key, op.text);
    case Op::Kind::remove: return removeValue(op.key);
    case Op::Kind::splice: return spliceValue(op, misfit);
  }
  return Status::success();
}

Status KvStore::deletePieces(const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return Status::success();
  Statement st(writer_.get(), "DELETE FROM piece WHERE id = ?1;");
  if (!st) return failed(writer_.get(), sqlite3_errcode(writer_.get()));
  for (auto id : ids) {
    st.reset();
    st.bind(1, id);
    if (int rc = st.step(); rc != SQLITE_DONE) return failed(writer_.get(), rc);
  }
  return Status::success();
}

// Writes `text` as pieces, reusing the rows in `reusable` first (they are
// consumed; the caller deletes what is left).
Status KvStore::writePieces(std::vector<PieceRef>& out, std::string_view text, std::vector<std::int64_t>& reusable) {
  Statement update(writer_.get(), "UPDATE piece SET text = ?1 WHERE id = ?2;");
  Statement insert(writer_.get(), "INSERT INTO piece(text) VALUES(?1);");
  if (!update || !insert) return failed(writer_.get(), sqlite3_errcode(writer_.get()));
  size_t nextReuse = 0;
  for (auto part : cutIntoPieces(text, options_.pieces)) {
    PieceRef ref{0, static_cast<std::uint32_t>(utf16Length(part)), static_cast<std::uint32_t>(part.size())};
    // With reusable ids 7 and 8, three parts update rows 7 and 8 and insert a third; a single part
    // updates row 7 and leaves 8 in the list for deletePieces.
    Statement& st = nextReuse < reusable.size() ? update : insert;
    st.reset();
    st.bind(1, part);
    if (&st == &update) {
      ref.id = reusable[nextReuse++];
      st.bind(2, ref.id);
    }
    if (int rc = st.step(); rc != SQLITE_DONE) return failed(writer_.get(), rc);
    // Must be read before the next insert on this connection, which would replace it. The new
    // rowid serves as the piece's id.
    if (&st == &insert) ref.id = sqlite3_last_insert_rowid(writer_.get());
    out.push_back(ref);
  }
  reusable.erase(reusable.begin(), reusable.begin() + static_cast<std::ptrdiff_t>(nextReuse));
  return Status::success();
}

Status KvStore::saveEntry(std::string_view key, const Entry& entry) {
  Statement st(writer_.get(),
               "INSERT INTO entry(key, units, bytes, rev, pieces) VALUES(?1, ?2, ?3, ?4, ?5) "
               "ON CONFLICT(key) DO UPDATE SET units = excluded.units, bytes = excluded.bytes, rev = excluded.rev, "
               "pieces = excluded.pieces;");
  if (!st) return failed(writer_.get(), sqlite3_errcode(writer_.get()));
  auto list = encodePieceList(entry.pieces);
  st.bind(1, key);
  st.bind(2, static_cast<sqlite3_int64>(entry.units));
  st.bind(3, static_cast<sqlite3_int64>(entry.bytes));
  st.bind(4, entry.rev);
  st.bindBlob(5, list);
  int rc = st.step();
  return rc == SQLITE_DONE ? Status::success() : failed(writer_.get(), rc);
}

// A small value written again as it is (the page stores its settings at
// every start) changes nothing on disk: the workspace then has nothing new
// for a snapshot to keep.
bool KvStore::holds(const Entry& entry, std::string_view value) const {
  // The sizes are compared first, so a value of another length or above 64 KiB costs no piece
  // reads and is simply rewritten.
  if (entry.bytes != value.size() || value.size() > kSameValueCheckBytes) return false;
  std::string stored;
  for (const auto& p : entry.pieces) {
    auto text = pieceText(writer_.get(), p.id);
    // An unreadable piece counts as a difference, so setValue writes the value anew.
    if (!text) return false;
    stored += *text;
  }
  return stored == value;
}

Status KvStore::setValue(std::string_view key, std::string_view value) {
  auto old = loadEntry(writer_.get(), key);
  // Returning here also leaves the revision as it was.
  if (old && holds(*old, value)) return Status::success();
  std::vector<std::int64_t> reusable;
  if (old)
    for (const auto& p : old->pieces) reusable.push_back(p.id);
  Entry entry{utf16Length(value), value.size(), old ? old->rev + 1 : 1, {}};
  // The pieces come first because writing them yields the ids the entry must list. Old rows that
  // were not reused are deleted next, and the entry is saved last.
  if (auto s = writePieces(entry.pieces, value, reusable); !s) return s;
  if (auto s = deletePieces(reusable); !s) return s;
  return saveEntry(key, entry);
}

Status KvStore::removeValue(std::string_view key) {
  auto old = loadEntry(writer_.get(), key);
  // Removing an absent key counts as success.
  if (!old) return Status::success();
  std::vector<std::int64_t> ids;
  for (const auto& p : old->pieces) ids.push_back(p.id);
  if (auto s = deletePieces(ids); !s) return s;
  Statement st(writer_.get(), "DELETE FROM entry WHERE key = ?1;");
  if (!st) return failed(writer_.get(), sqlite3_errcode(writer_.get()));
  st.bind(1, key);
  int rc = st.step();
  return rc == SQLITE_DONE ? Status::success() : failed(writer_.get(), rc);
}

// Rewrites only the pieces the splice touches (joined with a neighbour when
// they would become too small) and the piece list.
Status KvStore::spliceValue(const Op& op, bool& misfit) {
  auto entry = loadEntry(writer_.get(), op.key);
  size_t insertUnits = utf16Length(op.text);
  // The order of the tests keeps the unsigned subtractions from wrapping: units - at is computed
  // only once at is known to be within units. With 10 units, at 4, remove 3 and an insert of 2
  // units, length must be 9.
  if (!entry || op.at > entry->units || op.remove > entry->units - op.at ||
      entry->units - op.remove + insertUnits != op.length) {
    misfit = true;
    return Status::success();
  }
  // Tested after the fit, so an empty splice with a wrong length is still a misfit.
  if (op.remove == 0 && op.text.empty()) return Status::success();
  auto& list = entry->pieces;
  // Pieces [lo, hi) hold the replaced range; at an edge the earlier piece takes the insert.
  size_t lo = 0, hi = 0, loStart = 0, hiStart = 0;
  if (!list.empty()) {
    size_t start = 0;
    // Take pieces of 5, 5 and 5 units, at 5, remove 3. The strict comparison stops lo at 0; end is
    // 8, so hi moves to 1 with hiStart 5, and the final step makes the range [0, 2). hiStart stays
    // the start of the last piece in the range, not of piece hi.
    for (lo = 0; lo + 1 < list.size() && start + list[lo].units < op.at; ++lo) start += list[lo].units;
    loStart = start;
    size_t end = op.at + op.remove;
    for (hi = lo, hiStart = loStart; hi + 1 < list.size() && hiStart + list[hi].units < end; ++hi)
      hiStart += list[hi].units;
    ++hi;
  }
  std::string region;
  if (hi > lo) {
    // Only the two outer pieces are read, as those between are replaced whole. In the example
    // above the first is kept up to unit 5 and the last from unit 8 - 5 = 3. A piece that cannot
    // be read fails the batch, unlike a misfit.
    auto first = pieceText(writer_.get(), list[lo].id);
    auto last = hi - 1 == lo ? first : pieceText(writer_.get(), list[hi - 1].id);
    if (!first || !last) return failed(writer_.get(), SQLITE_CORRUPT);
    auto from = utf8OffsetOfUtf16(*first, op.at - loStart);
    auto to = utf8OffsetOfUtf16(*last, op.at + op.remove - hiStart);
    if (!from || !to) {  // the range cuts a surrogate pair
      misfit = true;
      return Status::success();
    }
    region.reserve(*from + op.text.size() + last->size() - *to);
    region.append(*first, 0, *from).append(op.text).append(*last, *to);
  } else {
    region = op.text;
  }
  // A region grown small takes in its smaller neighbour, so pieces never crumble.
  if (region.size() < options_.pieces.min && hi - lo < list.size()) {
    bool left = lo > 0 && (hi == list.size() || list[lo - 1].bytes <= list[hi].bytes);
    auto neighbour = pieceText(writer_.get(), list[left ? lo - 1 : hi].id);
    if (!neighbour) return failed(writer_.get(), SQLITE_CORRUPT);
    region = left ? *neighbour + region : region + *neighbour;
    left ? --lo : ++hi;
  }
  std::vector<std::int64_t> reusable;
  // Counted after lo or hi has moved, so a joined neighbour is in both oldBytes and region. For
  // 1000 bytes, replacing 300 by a region of 320 gives 1020.
  size_t oldBytes = 0;
  for (size_t i = lo; i < hi; ++i) {
    reusable.push_back(list[i].id);
    oldBytes += list[i].bytes;
  }
  std::vector<PieceRef> fresh;
  if (auto s = writePieces(fresh, region, reusable); !s) return s;
  if (auto s = deletePieces(reusable); !s) return s;
  // The fresh pieces go in at the index the old ones left, which keeps the value's order. Pieces
  // outside the range keep their ids and rows.
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(lo), list.begin() + static_cast<std::ptrdiff_t>(hi));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(lo), fresh.begin(), fresh.end());
  entry->units = op.length;
  entry->bytes = entry->bytes - oldBytes + region.size();
  entry->rev += 1;
  return saveEntry(op.key, *entry);
}

// --- Reads ------------------------------------------------------------------

std::optional<std::string> KvStore::get(std::string_view key) const {
  std::lock_guard lock(readerMutex_);
  sqlite3* db = reader_.get();
  ReadSnapshot snapshot(db);
  if (!snapshot) return std::nullopt;
  if (oldLayout_) {
    Statement st(db, "SELECT value FROM kv WHERE key = ?1;");
    if (!st) return std::nullopt;
    st.bind(1, key);
    if (st.step() != SQLITE_ROW) return std::nullopt;
    return std::string(st.text(0));
  }
  auto entry = loadEntry(db, key);
  if (!entry) return std::nullopt;
  std::string value;
  value.reserve(entry->bytes);
  Statement st(db, "SELECT text FROM piece WHERE id = ?1;");
  for (const auto& p : entry->pieces) {
    st.reset();
    st.bind(1, p.id);
    // A missing piece makes the whole read return nothing rather than a value with a gap.
    if (st.step() != SQLITE_ROW) return std::nullopt;
    value.append(st.text(0));
  }
  return value;
}

std::vector<KeyInfo> KvStore::list() const {
  std::lock_guard lock(readerMutex_);
  std::vector<KeyInfo> out;
  // SQLite's length() counts characters for text and bytes for a blob: "é" is 1 as text but 2 as a
  // blob. The cast makes both layouts report bytes.
  Statement st(reader_.get(), oldLayout_ ? "SELECT key, length(CAST(value AS BLOB)) FROM kv ORDER BY key;"
                                         : "SELECT key, bytes FROM entry ORDER BY key;");
  if (!st) return out;
  while (st.step() == SQLITE_ROW) out.push_back({std::string(st.text(0)), static_cast<size_t>(st.integer(1))});
  return out;
}

std::map<std::string, std::string> KvStore::all() const {
  std::map<std::string, std::string> out;
  // Both list() and get() lock the mutex themselves, so it must not be held here. A key that can
  // no longer be read when its turn comes is left out.
  for (const auto& info : list())
    if (auto value = get(info.key)) out.emplace(info.key, std::move(*value));
  return out;
}

std::optional<Chunk> KvStore::read(std::string_view key, size_t from, size_t maxBytes) const {
  if (oldLayout_) {
    // get() takes readerMutex_, which is not recursive, so this branch must come before the lock
    // below. The old layout has no pieces: the value is piece 0, any later position is empty and
    // done, and the revision is 0.
    auto value = get(key);
    if (!value) return std::nullopt;
    return Chunk{from == 0 ? std::move(*value) : std::string(), 1, true, 0};
  }
  std::lock_guard lock(readerMutex_);
  sqlite3* db = reader_.get();
  ReadSnapshot snapshot(db);
  if (!snapshot) return std::nullopt;
  auto entry = loadEntry(db, key);
  if (!entry) return std::nullopt;
  Chunk chunk{{}, from, false, entry->rev};
  Statement st(db, "SELECT text FROM piece WHERE id = ?1;");
  // Whole pieces are added until maxBytes is reached, so the text may run past it. With 400-byte
  // pieces and a limit of 1000, three are read, giving 1200 bytes. The first piece is read however
  // large it is, so the caller advances; a start past the end gives an empty chunk marked done.
  while (chunk.next < entry->pieces.size() && (chunk.text.empty() || chunk.text.size() < maxBytes)) {
    st.reset();
    st.bind(1, entry->pieces[chunk.next].id);
    if (st.step() != SQLITE_ROW) return std::nullopt;
    chunk.text.append(st.text(0));
    ++chunk.next;
  }
  chunk.done = chunk.next >= entry->pieces.size();
  return chunk;
}

std::optional<std::vector<PieceRef>> KvStore::pieces(std::string_view key) const {
  std::lock_guard lock(readerMutex_);
  if (oldLayout_) return std::nullopt;
  // A single statement sees one state by itself, so no ReadSnapshot is needed.
  auto entry = loadEntry(reader_.get(), key);
  if (!entry) return std::nullopt;
  return entry->pieces;
}

}  // namespace tessaryn::store
