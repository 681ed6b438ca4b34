// Reads a live workspace for a snapshot: one read transaction holds one
// consistent state of it while every value is read, so the writer goes on
// committing meanwhile (write-ahead log). Also SQLite's own check of a
// database file, for snapshots kept as whole copies by earlier versions.
#pragma once

#include "error_code.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

struct sqlite3;

namespace tessaryn::backups {

// Which workspace file and how far its writes have gone: the store's change
// counter, moved on by every commit that changes a value.
struct ChangeStamp {
  std::string workspace;
  long long n = 0;
  bool operator==(const ChangeStamp&) const = default;
};

// Opens the workspace for reading only; the connection also tells whether
// anything was committed since (dataVersion, changeStamp).
struct SourceConnection {
  sqlite3* db = nullptr;
  explicit SourceConnection(const std::filesystem::path& workspace);
  ~SourceConnection();
  SourceConnection(const SourceConnection&) = delete;
  SourceConnection& operator=(const SourceConnection&) = delete;
  bool ok() const { return db != nullptr; }
  // Changes each time another connection commits.
  long long dataVersion() const;
  // Nothing for a workspace written before the counter existed.
  std::optional<ChangeStamp> changeStamp() const;
};

// Every key and value as one moment of the workspace held them, and the
// data version of that moment; nothing when it cannot be read (`error`).
struct WorkspaceState {
  std::map<std::string, std::string> values;
  long long dataVersion = 0;
  std::optional<ChangeStamp> stamp;  // of that same moment
};
std::optional<WorkspaceState> readWorkspace(SourceConnection& source, Error& error);

// SQLite's own structural check of a database file; true when it reads "ok".
bool quickCheck(const std::filesystem::path& file);

}  // namespace tessaryn::backups
