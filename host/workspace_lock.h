// One app per workspace: advisory locks (flock) held for the process's life.
// The lock that counts is on the workspace folder itself, which cannot be
// unlinked from under a running app while it holds the database; the file
// beside the database is locked too, so an older copy of the app that only
// knows that file sees the workspace busy, and it names the holder's process.
// A second copy that cannot take them opens nothing, so two windows never
// overwrite each other's saves.
#pragma once

#include <filesystem>
#include <optional>

namespace tessaryn::host {

class WorkspaceLock {
 public:
  enum class State {
    Held,           // ours until the process ends
    HeldElsewhere,  // another process has the workspace open
    Unavailable,    // neither the folder nor the lock file can be opened: nothing to protect it with
  };

  // Takes the locks on `file`'s folder and on `file` without waiting; creates
  // both when needed.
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
  WorkspaceLock(int folderFd, int fileFd, State state, std::optional<long> holder)
      : folderFd_(folderFd), fileFd_(fileFd), state_(state), holder_(holder) {}
  void release();
  int folderFd_ = -1;
  int fileFd_ = -1;
  State state_ = State::Unavailable;
  std::optional<long> holder_;
};

}  // namespace tessaryn::host
