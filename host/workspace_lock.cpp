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

constexpr int kHolderReadTries = 50;
constexpr auto kHolderReadPause = std::chrono::milliseconds(20);

std::optional<long> readHolder(int fd) {
  char text[32] = {};
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return std::nullopt;
  char* end = nullptr;
  long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0) return std::nullopt;
  return pid;
}

void writeHolder(int fd) {
  std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

WorkspaceLock WorkspaceLock::acquire(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  // Close-on-exec: a program the app starts (a browser for a link) must not keep the workspace.
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return WorkspaceLock(-1, State::Unavailable, std::nullopt);
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const bool busy = errno == EWOULDBLOCK;
    auto holder = busy ? readHolder(fd) : std::nullopt;
    // A holder that has only just taken the lock writes its number a moment later.
    for (int tries = 0; busy && !holder && tries < kHolderReadTries; ++tries) {
      std::this_thread::sleep_for(kHolderReadPause);
      holder = readHolder(fd);
    }
    close(fd);
    return WorkspaceLock(-1, busy ? State::HeldElsewhere : State::Unavailable, holder);
  }
  writeHolder(fd);
  return WorkspaceLock(fd, State::Held, std::nullopt);
}

WorkspaceLock::WorkspaceLock(WorkspaceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(other.state_), holder_(other.holder_) {}

WorkspaceLock& WorkspaceLock::operator=(WorkspaceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    state_ = other.state_;
    holder_ = other.holder_;
  }
  return *this;
}

WorkspaceLock::~WorkspaceLock() {
  if (fd_ >= 0) close(fd_);  // releases the lock
}

}  // namespace tessaryn::host
