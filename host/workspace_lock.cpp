/*
 * Claims a workspace for one process through advisory flock locks on its folder and on a lock file
 * inside it. acquire tries the folder first, then the file, and reports the workspace as held,
 * held elsewhere (with the other process's number if it can be read) or unavailable. The open
 * descriptors carry the locks, so the returned object owns them, hands them on by move and gives
 * up the workspace by closing them.
 */
#include "workspace_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace tessaryn::host {
namespace {

// Together these bound the wait for a holder's number to about one second, 50 pauses of 20 ms.
constexpr int kHolderReadTries = 50;
constexpr auto kHolderReadPause = std::chrono::milliseconds(20);

enum class Take { Taken, Busy, Failed };

// Never waits for the lock. A negative descriptor counts as Failed, which lets acquire pass on the
// result of a failed open unchecked.
Take takeLock(int fd) {
  if (fd < 0) return Take::Failed;
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return Take::Taken;
  return errno == EWOULDBLOCK ? Take::Busy : Take::Failed;
}

// "1234\n" gives 1234. An empty file, text without a leading number, or a number below 1 gives
// nothing, which acquire treats as not written yet. The last byte of the buffer stays zero, so
// strtol always finds an end.
std::optional<long> readHolder(int fd) {
  if (fd < 0) return std::nullopt;
  char text[32] = {};
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return std::nullopt;
  char* end = nullptr;
  long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0) return std::nullopt;
  return pid;
}

void writeHolder(int fd) {
  if (fd < 0) return;
  std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
  // Truncating first leaves no digits of a longer earlier number; a reader arriving between the
  // two calls sees an empty file and tries again.
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text.data(), text.size(), 0);
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);  // releases its lock
  fd = -1;
}

}  // namespace

WorkspaceLock WorkspaceLock::acquire(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  // Close-on-exec: a program the app starts (a browser for a link) must not keep the workspace.
  int folderFd = open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int fileFd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // flock works on a read-only descriptor too, so a lock file that cannot be written can still be
  // locked, though no number gets stored in it.
  if (fileFd < 0) fileFd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);

  const Take onFolder = takeLock(folderFd);
  // A busy folder already settles the outcome, so the file is left unlocked; Failed only fills the
  // slot, as the next test looks at the folder as well.
  const Take onFile = onFolder == Take::Busy ? Take::Failed : takeLock(fileFd);
  if (onFolder == Take::Busy || onFile == Take::Busy) {
    auto holder = readHolder(fileFd);
    // A holder that has only just taken the lock writes its number a moment later;
    // one whose lock file was removed has no number to give.
    for (int tries = 0; !holder && fileFd >= 0 && tries < kHolderReadTries; ++tries) {
      std::this_thread::sleep_for(kHolderReadPause);
      holder = readHolder(fileFd);
    }
    closeFd(folderFd);
    closeFd(fileFd);
    return WorkspaceLock(-1, -1, State::HeldElsewhere, holder);
  }
  // One lock is enough to hold the workspace; only when neither could be tried with success is it
  // unavailable.
  if (onFolder == Take::Failed && onFile == Take::Failed) {
    closeFd(folderFd);
    closeFd(fileFd);
    return WorkspaceLock(-1, -1, State::Unavailable, std::nullopt);
  }
  if (onFile == Take::Taken) writeHolder(fileFd);
  return WorkspaceLock(folderFd, fileFd, State::Held, std::nullopt);
}

// The source is left with -1 in both descriptors, so its destructor closes nothing and the locks
// survive the move.
WorkspaceLock::WorkspaceLock(WorkspaceLock&& other) noexcept
    : folderFd_(std::exchange(other.folderFd_, -1)),
      fileFd_(std::exchange(other.fileFd_, -1)),
      state_(other.state_),
      holder_(other.holder_) {}

WorkspaceLock& WorkspaceLock::operator=(WorkspaceLock&& other) noexcept {
  if (this != &other) {
    // Locks already owned are given up before the new descriptors overwrite them, or they would
    // stay open with no owner.
    release();
    folderFd_ = std::exchange(other.folderFd_, -1);
    fileFd_ = std::exchange(other.fileFd_, -1);
    state_ = other.state_;
    holder_ = other.holder_;
  }
  return *this;
}

void WorkspaceLock::release() {
  closeFd(folderFd_);
  closeFd(fileFd_);
}

WorkspaceLock::~WorkspaceLock() { release(); }

}  // namespace tessaryn::host
