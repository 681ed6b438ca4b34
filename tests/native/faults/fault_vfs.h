// A shim over SQLite's default VFS for tests: it fails the Nth read, write,
// sync, truncate or lock of the files under one folder with a chosen error,
// and can cut the power there (every later call fails, then every write not
// yet synced is dropped from the files, as a machine that lost power keeps
// only what reached the disk).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace faults {

enum class Step { read, write, sync, truncate, lock };
enum class Error { io, full, busy };

struct Fault {
  Step step = Step::write;
  long nth = 1;             // the Nth call of that step, counted from arming
  Error error = Error::io;
  bool persistent = false;  // every call from the Nth on fails (a disk that stays full)
  bool powerCut = false;    // the Nth call and everything after fail; see powerCut()
};

const char* name(Step step);
const char* name(Error error);

class FaultVfs {
 public:
  // Registers the shim as SQLite's default VFS (once per process).
  static FaultVfs& install();

  // Counts the calls on files under `folder` and fails as `fault` says.
  void arm(const std::filesystem::path& folder, Fault fault);
  // Only counts (to learn how many calls of each step a workload makes).
  void count(const std::filesystem::path& folder);
  // Stops counting and failing; returns whether the fault fired.
  bool disarm();
  long calls(Step step) const;
  // A persistent fault ends (the disk has room again); the calls go on being counted.
  void relieve();
  // After the connections are closed: drops every write not synced since,
  // and the shared memory index (lost with the power), then disarms.
  void powerCut();

  // --- called by the shim's methods
  struct Undo {
    std::int64_t offset;
    std::string bytes;   // what was there before
    std::int64_t size;   // the file's size before
  };
  bool watched(const std::string& path) const;
  int check(const std::string& path, Step step);  // SQLITE_OK or the error to return
  bool cut() const;
  void remember(const std::string& path, Undo undo);
  void synced(const std::string& path);

 private:
  FaultVfs() = default;
  mutable std::mutex mutex_;
  std::string folder_;
  bool armed_ = false;
  bool failing_ = false;
  Fault fault_;
  bool fired_ = false;
  bool cut_ = false;
  std::map<Step, long> calls_;
  std::map<std::string, std::vector<Undo>> unsynced_;
};

}  // namespace faults
