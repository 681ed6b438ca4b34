// Durable key-value store for the workspace: the page's local storage, kept
// in one SQLite database. A value lives on disk as a list of bounded pieces,
// so a change rewrites the pieces it touches, not the whole value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error_code.h"
#include "pieces.h"

struct sqlite3;

namespace tessaryn::store {

struct DbCloser {
  void operator()(sqlite3* db) const;
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// Outcome of a write (see error_code.h: a code for the page, never a sentence).
using tessaryn::Error;
using tessaryn::ErrorCode;
using tessaryn::Status;

// One write of a batch: set a value, remove a key, or replace `remove`
// UTF-16 units at UTF-16 offset `at` by `text`, `length` being the value's
// UTF-16 length afterwards.
struct Op {
  enum class Kind { set, remove, splice };
  Kind kind = Kind::set;
  std::string key;
  std::string text;  // the value (set) or the inserted text (splice)
  size_t at = 0;
  size_t remove = 0;
  size_t length = 0;

  static Op set(std::string key, std::string value) { return {Kind::set, std::move(key), std::move(value)}; }
  static Op erase(std::string key) { return {Kind::remove, std::move(key), {}}; }
  static Op splice(std::string key, size_t at, size_t remove, std::string insert, size_t length) {
    return {Kind::splice, std::move(key), std::move(insert), at, remove, length};
  }
};

struct Options {
  int busyTimeoutMs = 2000;       // a write waits this long for another program's lock
  int startWaitMs = 3000;         // opening waits this long for a lock held at start
  long maxPageCount = 0;          // 0: no limit beyond the disk's
  PieceBounds pieces;
};

// What opening found, as the author is told it.
struct Opening {
  enum class Kind {
    opened,    // read and write
    setAside,  // the file was damaged: kept aside, a fresh store opened
    readOnly,  // shown, but no change can be saved (see `reason`)
    locked,    // another program holds it: nothing opened
    failed,    // nothing opened
  };
  Kind kind = Kind::failed;
  // For setAside what the file was (workspaceUnreadableFile…), else why.
  Error reason;
  std::optional<std::filesystem::path> aside;  // setAside: where the damaged file went
};

struct KeyInfo {
  std::string key;
  size_t bytes = 0;  // UTF-8 length of the value
};

// A run of a value's pieces, read for a page that loads it later.
struct Chunk {
  std::string text;
  size_t next = 0;  // piece to ask for next
  bool done = false;
  std::int64_t rev = 0;  // changes with every write of the key
};

class KvStore {
 public:
  // Opens (or creates) the database at `path`; see `Opening` for the
  // outcomes. Null unless the store can at least be read.
  static std::unique_ptr<KvStore> open(const std::filesystem::path& path, Opening& opening, Options options = {});
  // Opens an existing database for reading only: never creates, upgrades or
  // sets anything aside, and does not wait for writers.
  static tessaryn::Result<std::unique_ptr<KvStore>> openForReading(const std::filesystem::path& path);

  ~KvStore();
  KvStore(const KvStore&) = delete;
  KvStore& operator=(const KvStore&) = delete;

  // Writes. Called from one thread at a time.
  Status set(std::string_view key, std::string_view value);
  Status remove(std::string_view key);
  // Applies every op in one transaction, or none of them on failure. A
  // splice that does not fit the stored value changes nothing and is marked
  // in `misfits` (same positions as `ops`); it does not fail the batch.
  Status apply(const std::vector<Op>& ops, std::vector<bool>* misfits = nullptr);
  bool readOnly() const { return readOnly_; }

  // Reads, from any thread.
  std::optional<std::string> get(std::string_view key) const;
  std::vector<KeyInfo> list() const;
  std::map<std::string, std::string> all() const;
  // Pieces of `key` from piece `from`, up to about `maxBytes`; nothing when the key is absent.
  std::optional<Chunk> read(std::string_view key, size_t from, size_t maxBytes) const;
  // How many pieces the value has (tests and the command-line tool).
  std::optional<std::vector<PieceRef>> pieces(std::string_view key) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  struct Entry;
  KvStore(std::filesystem::path path, Options options);

  std::optional<Entry> loadEntry(sqlite3* db, std::string_view key) const;
  static constexpr size_t kSameValueCheckBytes = 64 << 10;
  bool holds(const Entry& entry, std::string_view value) const;
  Status exec(const char* sql);
  Status writeOne(const Op& op, bool& misfit);
  Status setValue(std::string_view key, std::string_view value);
  Status removeValue(std::string_view key);
  Status spliceValue(const Op& op, bool& misfit);
  Status writePieces(std::vector<PieceRef>& out, std::string_view text, std::vector<std::int64_t>& reusable);
  Status deletePieces(const std::vector<std::int64_t>& ids);
  Status saveEntry(std::string_view key, const Entry& entry);
  void checkpoint();

  friend struct Opener;
  std::filesystem::path path_;
  Options options_;
  bool readOnly_ = false;
  bool oldLayout_ = false;  // read-only over a database not yet upgraded
  Error readOnlyReason_;
  Db writer_;  // null when read-only
  Db reader_;
  mutable std::mutex readerMutex_;
};

// Where the workspace lives: <user data folder>/tessaryn/workspace.db
std::filesystem::path defaultPath();

}  // namespace tessaryn::store
