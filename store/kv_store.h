// Durable key-value store for the workspace: the page's local storage,
// kept in one SQLite database so that no write is silently refused.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tessaryn::store {

// Outcome of a write or of opening the store; `ok()` false carries a
// description meant for the author.
struct Status {
  bool ok_ = true;
  std::string message;
  static Status success() { return {}; }
  static Status failure(std::string why) { return {false, std::move(why)}; }
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
};

// One change of a batch: a value to set, or a key to remove.
struct Change {
  std::string key;
  std::optional<std::string> value;  // nothing: remove the key
};

struct Options {
  int busyTimeoutMs = 2000;
  long maxPageCount = 0;  // 0: no limit beyond the disk's
};

class KvStore {
 public:
  // Opens (or creates) the database at `path`. A file that is not a usable
  // database is renamed aside and a fresh one is started; `setAside()` then
  // names the kept copy so the author can be told.
  static std::unique_ptr<KvStore> open(const std::filesystem::path& path, Status& status, Options options = {});

  ~KvStore();
  KvStore(const KvStore&) = delete;
  KvStore& operator=(const KvStore&) = delete;

  Status set(std::string_view key, std::string_view value);
  Status remove(std::string_view key);
  // Applies every change or none of them.
  Status apply(const std::vector<Change>& changes);
  std::optional<std::string> get(std::string_view key) const;
  std::map<std::string, std::string> all() const;
  // What opening read: every value, handed over once (start-up needs them all).
  std::map<std::string, std::string> takeLoaded() { return std::move(loaded_); }

  const std::filesystem::path& path() const { return path_; }
  const std::optional<std::filesystem::path>& setAside() const { return setAside_; }

 private:
  KvStore(std::filesystem::path path, Options options);
  Status openDatabase();
  Status exec(const char* sql);
  Status readAll(std::map<std::string, std::string>& out) const;

  std::filesystem::path path_;
  Options options_;
  std::optional<std::filesystem::path> setAside_;
  std::map<std::string, std::string> loaded_;
  sqlite3* db_ = nullptr;  // owned; closed in the destructor
};

// Where the workspace lives: <user data folder>/tessaryn/workspace.db
std::filesystem::path defaultPath();

}  // namespace tessaryn::store
