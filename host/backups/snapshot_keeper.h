// The snapshots folder ("sauvegardes/" beside the workspace): takes a
// snapshot, checks it, describes it, keeps one copy of each content, thins
// the folder as snapshots age and when the disk runs short. Used from one
// thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rotation.h"
#include "snapshot_summary.h"

namespace tessaryn::backups {

struct SourceConnection;

struct Snapshot {
  std::string id;  // the file's name without ".db"
  TimePoint at;
  std::string reason;
  std::string hash;
  std::uintmax_t bytes = 0;
  std::vector<ProjectSummary> projects;
};

struct KeeperOptions {
  std::function<TimePoint()> clock = [] { return std::chrono::system_clock::now(); };
  Retention retention;
  // Free space left beyond the room a snapshot takes, below which the disk is short.
  std::uintmax_t spareBytes = 256ull << 20;
  // Available bytes on the folder's disk; the file system's own figure when empty.
  std::function<std::uintmax_t(const std::filesystem::path&)> freeSpace;
  int pagesPerStep = 256;
  // Called on each fresh copy before it is checked (tests damage it here).
  std::function<void(const std::filesystem::path&)> afterCopy;
};

// Things the author is told about; each at most once per session.
enum class Notice { SnapshotDamaged, SnapshotFailed, SpaceFreed, NoSpace };

struct TakeResult {
  enum class Kind { Kept, Cancelled, Failed, NoSpace } kind = Kind::Failed;
  // The snapshot holding the workspace as copied: the new one, or the newest
  // already kept when it holds the same values.
  std::optional<Snapshot> snapshot;
  std::string error;
};

struct ProjectCopy {
  Snapshot snapshot;
  ProjectSummary project;
  std::string value;                // the stored card list, as stored
  std::optional<std::string> notes; // the project's notes, when any were stored
};

class SnapshotKeeper {
 public:
  SnapshotKeeper(std::filesystem::path workspace, KeeperOptions options = {});
  ~SnapshotKeeper();
  SnapshotKeeper(const SnapshotKeeper&) = delete;
  SnapshotKeeper& operator=(const SnapshotKeeper&) = delete;

  // Reads what the folder holds: unfinished copies are removed, descriptions
  // lost in a crash are made again, the rotation runs.
  void load();
  TakeResult take(const std::string& reason, const std::function<bool()>& cancelled = {});
  // Newest first.
  const std::vector<Snapshot>& snapshots() const { return snapshots_; }
  // One project's cards as a snapshot holds them, read through the store.
  std::optional<ProjectCopy> readProject(const std::string& id, const std::string& file, std::string& error);
  // True when something was committed to the workspace since the last snapshot.
  bool changedSinceSnapshot();
  // What happened that the author should hear of, since the last call.
  std::vector<Notice> takeNotices();

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path dbFile(const std::string& id) const;
  std::filesystem::path descriptionFile(const std::string& id) const;
  bool describe(const std::filesystem::path& file, Snapshot& snapshot);
  void writeDescription(const Snapshot& snapshot);
  void remove(const std::string& id);
  void rotate();
  bool makeRoom();
  std::uintmax_t freeSpace() const;
  void tell(Notice notice);

  std::filesystem::path workspace_;
  std::filesystem::path folder_;
  KeeperOptions options_;
  std::unique_ptr<SourceConnection> source_;
  long long copiedVersion_ = -1;  // the workspace's data version at the last snapshot
  std::vector<Snapshot> snapshots_;
  std::vector<Notice> notices_;
};

}  // namespace tessaryn::backups
