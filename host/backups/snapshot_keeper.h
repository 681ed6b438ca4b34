// The snapshots folder ("sauvegardes/" beside the workspace): takes a
// snapshot, checks it, keeps one copy of each content, thins the folder as
// snapshots age and when the disk runs short, and sets aside what is found
// damaged. A snapshot is a small description naming the chunks of each value
// in a shared object store, so it costs about what changed since the one
// before. Used from one thread at a time.
#pragma once

#include "error_code.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content_chunks.h"
#include "manifest.h"
#include "object_store.h"
#include "rotation.h"
#include "snapshot_copy.h"
#include "snapshot_summary.h"

namespace tessaryn::backups {

struct SourceConnection;

struct Snapshot {
  std::string id;  // the description's file name without its extension
  TimePoint at;
  std::string reason;
  std::string hash;
  std::uintmax_t bytes = 0;  // the values it holds
  std::vector<ProjectSummary> projects;
  bool damaged = false;  // set aside: listed, never offered for restore
};

struct KeeperOptions {
  std::function<TimePoint()> clock = [] { return std::chrono::system_clock::now(); };
  Retention retention;
  // Free space left beyond the room a snapshot takes, below which the disk is short.
  std::uintmax_t spareBytes = 256ull << 20;
  // Available bytes on the folder's disk; the file system's own figure when empty.
  std::function<std::uintmax_t(const std::filesystem::path&)> freeSpace;
  // Called on each fresh description before it is checked (tests damage it here).
  std::function<void(const std::filesystem::path&)> afterWrite;
  // Called each time the workspace is about to be read whole (tests count them).
  std::function<void()> beforeRead;
  ChunkSizes chunks;
};

// Things the author is told about; each at most once per session.
enum class Notice { SnapshotDamaged, SnapshotFailed, SpaceFreed, NoSpace };

// The snapshot holding the workspace as read (the new one, or the newest
// already kept when it holds the same values), or why there is none
// (snapshotCancelled, snapshotNoSpace, …).
using TakeResult = Result<Snapshot>;

struct ProjectCopy {
  Snapshot snapshot;
  ProjectSummary project;
  std::string value;                // the stored card list, as stored
  std::optional<std::string> notes; // the project's notes, when any were stored
  std::optional<std::string> goals; // its writing targets, when any were set
  std::optional<std::string> days;  // its ended writing days, when any were kept
};

class SnapshotKeeper {
 public:
  SnapshotKeeper(std::filesystem::path workspace, KeeperOptions options = {});
  ~SnapshotKeeper();
  SnapshotKeeper(const SnapshotKeeper&) = delete;
  SnapshotKeeper& operator=(const SnapshotKeeper&) = delete;

  // Reads what the folder holds and checks each snapshot cheaply (its
  // description whole, its chunks present at their size); what fails is set
  // aside. Whole copies left by earlier versions are brought into the shared
  // store once, checked, then removed. The rotation runs, unused chunks go.
  void load(const std::function<bool()>& cancelled = {});
  TakeResult take(const std::string& reason, const std::function<bool()>& cancelled = {});
  // The snapshots that can be restored, newest first.
  const std::vector<Snapshot>& snapshots() const { return snapshots_; }
  // Those set aside as damaged, newest first.
  const std::vector<Snapshot>& damaged() const { return damaged_; }
  // Both, newest first: what the dialog lists.
  std::vector<Snapshot> listing() const;

  // Every value a snapshot holds, each chunk checked against its digest and
  // the whole against the recorded fingerprint; a snapshot that fails is set aside.
  Result<std::map<std::string, std::string>> readAll(const std::string& id);
  // One project's cards as a snapshot holds them, read as readAll reads.
  Result<ProjectCopy> readProject(const std::string& id, const std::string& file);

  // The cheap check again (descriptions changed on disk, chunks gone or
  // resized); true when a snapshot was set aside.
  bool recheck();
  // The full check, every chunk read and hashed again, a slice at a time
  // (about `budget` bytes read); true while some remains.
  void startFullCheck();
  bool verifyStep(std::uintmax_t budget);

  // True when something was committed to the workspace since the last snapshot.
  bool changedSinceSnapshot();
  // True when the newest snapshot, as loaded, holds the workspace as it is
  // now: the store's change counter has not moved since it was taken. Reads
  // one row of the workspace, never its values.
  bool holdsWorkspace();
  // True when the snapshot that held the workspace's state has been set
  // aside since (found damaged): the workspace is held by none.
  bool heldStateLost() const;
  // What happened that the author should hear of, since the last call.
  std::vector<Notice> takeNotices();

  const std::filesystem::path& folder() const { return folder_; }

 private:
  struct Held {
    std::shared_ptr<const Manifest> manifest;
    std::filesystem::file_time_type written;
    std::uintmax_t size = 0;
  };
  using SizeCache = std::map<Digest, std::optional<std::uintmax_t>>;

  std::filesystem::path manifestFile(const std::string& id) const;
  std::filesystem::path asideFolder() const;
  bool objectsPresent(const Manifest& manifest, SizeCache& sizes) const;
  std::optional<Snapshot> loadManifest(const std::string& id, Error& why);
  void loadAside();
  void convertLegacy(const std::string& id);
  // Chunks `values` into the object store (writing what it lacks, checking
  // once per session what it holds) and fills `manifest.values`.
  enum class Stored { ok, cancelled, noSpace, failed };
  Stored storeValues(const std::map<std::string, std::string>& values, Manifest& manifest,
                     const std::function<bool()>& cancelled, Error& error);
  bool writeManifest(const std::string& id, const Manifest& manifest, Error& error);
  std::string freeId(TimePoint at) const;
  void keep(const std::string& id, const std::shared_ptr<const Manifest>& manifest);
  void setAside(const std::string& id);
  void objectDamaged(const Digest& digest);
  void remove(const std::string& id);
  void rotate();
  void sweep();
  bool makeRoom(std::uintmax_t bytes);
  std::uintmax_t freeSpace() const;
  void tell(Notice notice);

  std::filesystem::path workspace_;
  std::filesystem::path folder_;
  KeeperOptions options_;
  ObjectStore objects_;
  std::unique_ptr<SourceConnection> source_;
  long long copiedVersion_ = -1;  // the workspace's data version at the last snapshot
  std::optional<ChangeStamp> copiedStamp_;  // its change counter then, when it has one
  std::string copiedId_;                    // the snapshot holding that state
  void rememberCopied(const std::optional<ChangeStamp>& stamp, const Snapshot& snapshot);
  std::vector<Snapshot> snapshots_;
  std::vector<Snapshot> damaged_;
  std::map<std::string, Held> held_;  // each restorable snapshot's description
  std::set<Digest> asideChunks_;      // named by descriptions set aside: kept for a rescue
  std::set<Digest> verified_;         // chunks read and found right this session
  std::set<Digest> storing_;          // the chunks of the snapshot being stored
  std::vector<ChunkRef> toVerify_;  // the full check's work left
  std::vector<Notice> notices_;
};

}  // namespace tessaryn::backups
