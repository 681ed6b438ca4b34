// Copies a live workspace into a snapshot file with SQLite's online backup:
// a read transaction of its own holds one consistent state of the source
// while the pages are copied in small steps, so the writer goes on
// committing meanwhile (write-ahead log).
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

struct sqlite3;

namespace tessaryn::backups {

struct CopyOptions {
  int pagesPerStep = 256;
  // Asked between steps; true stops the copy (the app is closing).
  std::function<bool()> cancelled;
};

struct CopyResult {
  bool ok = false;
  bool cancelled = false;
  std::string error;
  long long dataVersion = 0;  // the source's data version as copied
};

// Opens the workspace for reading only; the connection also tells whether
// anything was committed since (dataVersion).
struct SourceConnection {
  sqlite3* db = nullptr;
  explicit SourceConnection(const std::filesystem::path& workspace);
  ~SourceConnection();
  SourceConnection(const SourceConnection&) = delete;
  SourceConnection& operator=(const SourceConnection&) = delete;
  bool ok() const { return db != nullptr; }
  // Changes each time another connection commits.
  long long dataVersion() const;
};

// Writes a self-contained database file at `dest` (replaced if present).
CopyResult copyWorkspace(SourceConnection& source, const std::filesystem::path& dest, const CopyOptions& options);

// SQLite's own structural check of a database file; true when it reads "ok".
bool quickCheck(const std::filesystem::path& file, std::string& verdict);

}  // namespace tessaryn::backups
