// One app per workspace: an advisory lock (flock) held for the process's
// life on a file beside the database. A second copy that cannot take it
// opens nothing, so two windows never overwrite each other's saves.
#pragma once

#include <filesystem>
#include <optional>

namespace tessaryn::host {

class WorkspaceLock {
 public:
  enum class State {
    Held,           // ours until the process ends
    HeldElsewhere,  // another process has the workspace open
    Unavailable,    // no lock file can be made (read-only or missing folder): nothing to protect it with
  };

  // Takes the lock on `file` without waiting; creates the file and its folder when needed.
  static WorkspaceLock acquire(const std::filesystem::path& file);

  WorkspaceLock(WorkspaceLock&& other) noexcept;
  WorkspaceLock& operator=(WorkspaceLock&& other) noexcept;
  WorkspaceLock(const WorkspaceLock&) = delete;
  WorkspaceLock& operator=(const WorkspaceLock&) = delete;
  ~WorkspaceLock();

  State state() const { return state_; }
  // The process id the holder wrote into the file, when another holds it.
  std::optional<long> holder() const { return holder_; }

 private:
  WorkspaceLock(int fd, State state, std::optional<long> holder) : fd_(fd), state_(state), holder_(holder) {}
  int fd_ = -1;
  State state_ = State::Unavailable;
  std::optional<long> holder_;
};

}  // namespace tessaryn::host
