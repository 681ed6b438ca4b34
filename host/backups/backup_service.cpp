#include "backup_service.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

#include "backup_texts.h"

namespace tessaryn::backups {

namespace {
constexpr const char* kAtStart = "ouverture";
constexpr const char* kAfterWriting = "ecriture";
constexpr const char* kAtClose = "fermeture";
constexpr int kNiceness = 10;
// Bytes of chunks read by the full check between two looks at the requests.
constexpr std::uintmax_t kCheckSlice = 4 << 20;
// ioprio_set(2): IOPRIO_WHO_PROCESS names a thread; the idle class is served when the disk has nothing else.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioIdle = 3 << 13;
}  // namespace

BackupService::BackupService(std::filesystem::path workspace, ServiceOptions options)
    : keeper_(std::move(workspace), options.keeper), options_(std::move(options)), thread_([this] { run(); }) {
  push([this] {
    keeper_.load([this] { return cancel_.load(); });
    collectNotices();  // what the folder held is told before the start-up snapshot ends
    {
      std::lock_guard lock(mutex_);
      published_ = keeper_.listing();
      loaded_ = true;
    }
    // Nothing changed since the newest snapshot: it already holds the workspace.
    if (!keeper_.holdsWorkspace()) takeNow(kAtStart, {});
    // Then every chunk is read again, a slice at a time between requests.
    keeper_.startFullCheck();
    verifying_ = true;
  });
}

BackupService::~BackupService() {
  cancel_ = true;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackupService::push(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void BackupService::take(std::string reason, TakeDone done) {
  push([this, reason = std::move(reason), done = std::move(done)] { takeNow(reason, done); });
}

void BackupService::list(ListDone done) {
  {
    std::unique_lock lock(mutex_);
    if (loaded_) {
      auto copy = published_;
      // Each listing has the folder looked at again, cheaply, for the next one.
      bool queue = !recheckQueued_;
      recheckQueued_ = true;
      lock.unlock();
      if (queue) push([this] {
        recheckQueued_ = false;
        if (keeper_.recheck()) publish();
      });
      return done(copy);
    }
  }
  // The folder is still being read: answered once it is.
  push([this, done = std::move(done)] {
    auto copy = keeper_.listing();
    options_.post([done, copy] { done(copy); });
  });
}

void BackupService::readProject(std::string id, std::string file, ReadDone done) {
  push([this, id = std::move(id), file = std::move(file), done = std::move(done)] {
    auto copy = keeper_.readProject(id, file);
    if (!copy) publish();  // it may have been found damaged
    options_.post([done, copy = std::move(copy)] { done(copy); });
  });
}

void BackupService::poll() {
  push([this] { tick(); });
}

void BackupService::written() {
  {
    std::lock_guard lock(mutex_);
    if (writeAnnounced_ || stopping_) return;
    writeAnnounced_ = true;
  }
  wake_.notify_one();
}

std::vector<std::string> BackupService::takeNotices() {
  std::lock_guard lock(mutex_);
  return std::exchange(notices_, {});
}

void BackupService::noticesWhenDone(NoticesDone done) {
  push([this, done = std::move(done)] {
    collectNotices();
    auto notices = takeNotices();
    options_.post([done, notices] { done(notices); });
  });
}

void BackupService::takeNow(const std::string& reason, const TakeDone& done) {
  if (options_.settle) options_.settle();
  auto result = keeper_.take(reason, [this] { return cancel_.load(); });
  firstWriteAt_.reset();
  publish();
  if (done) options_.post([done, result] { done(result); });
}

// Writing since the last snapshot starts the count; the snapshot follows
// once the interval has passed.
bool BackupService::tick() {
  if (!keeper_.changedSinceSnapshot()) return false;
  auto now = options_.keeper.clock();
  if (!firstWriteAt_) firstWriteAt_ = now;
  if (now - *firstWriteAt_ < options_.writingInterval) return false;
  takeNow(kAfterWriting, {});
  return true;
}

void BackupService::publish() {
  auto listing = keeper_.listing();
  std::lock_guard lock(mutex_);
  published_ = std::move(listing);
}

void BackupService::collectNotices() {
  auto notices = keeper_.takeNotices();
  std::lock_guard lock(mutex_);
  for (auto notice : notices) {
    std::string text = noticeText(notice);
    if (told_.insert(text).second) notices_.push_back(std::move(text));
  }
}

void BackupService::run() {
  pthread_setname_np(pthread_self(), "snapshots");  // as the system's tools show it
  // Below the page and the store writer whenever they want the processor or the disk.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNiceness);
  syscall(SYS_ioprio_set, kIoprioWhoProcess, gettid(), kIoprioIdle);
  using Clock = std::chrono::steady_clock;
  const bool polling = options_.pollInterval.count() > 0;
  std::optional<Clock::time_point> nextPoll;
  if (polling) nextPoll = Clock::now() + options_.pollInterval;
  std::optional<Clock::time_point> due;  // a write was seen: when to look again
  for (;;) {
    Job job;
    bool announced = false;
    {
      std::unique_lock lock(mutex_);
      auto woken = [this] { return stopping_ || !queue_.empty() || writeAnnounced_; };
      std::optional<Clock::time_point> until = due;
      if (nextPoll && (!until || *nextPoll < *until)) until = nextPoll;
      // While the full check has work left, it goes on whenever nothing else is asked.
      if (verifying_) until = Clock::now();
      if (until) wake_.wait_until(lock, *until, woken);
      else wake_.wait(lock, woken);  // nothing to look at before the next request or write
      if (stopping_) return;
      announced = std::exchange(writeAnnounced_, false);
      if (!queue_.empty()) {
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      busy_ = true;
    }
    bool worked = static_cast<bool>(job);
    if (job) {
      job();
    } else if (verifying_) {
      verifying_ = keeper_.verifyStep(kCheckSlice);
      publish();
      // The start-up found the newest snapshot holding the workspace, and the
      // full check has just set it aside: a fresh one takes its place.
      if (keeper_.heldStateLost()) takeNow(kAtStart, {});
    }
    bool look = (announced && !due) || (due && Clock::now() >= *due) || (nextPoll && Clock::now() >= *nextPoll);
    if (look) {
      worked = tick() || worked;
      // Written and not yet kept: look again once the interval has passed.
      due.reset();
      if (firstWriteAt_) due = Clock::now() + (options_.writingInterval - (options_.keeper.clock() - *firstWriteAt_));
      if (polling) nextPoll = Clock::now() + options_.pollInterval;
    }
    collectNotices();
    // A snapshot reads the whole workspace (several times its size while it
    // is measured): what it let go goes back to the system instead of
    // staying with the process for the session.
    if (worked) malloc_trim(0);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
      if (queue_.empty() && !verifying_) idle_.notify_all();
    }
  }
}

bool BackupService::waitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, limit, [this] { return stopping_ || (queue_.empty() && !busy_ && !verifying_); });
}

void BackupService::finish(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool loaded;
  {
    std::unique_lock lock(mutex_);
    queue_.clear();  // what the page asked for is moot once its window is gone
    if (!idle_.wait_until(lock, deadline, [this] { return !busy_; })) cancel_ = true;
    stopping_ = true;
    loaded = loaded_;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // The last one is taken here, at the caller's priority: nobody types any more.
  auto late = [deadline] { return std::chrono::steady_clock::now() >= deadline; };
  if (late()) return;
  if (!loaded) {
    keeper_.load(late);
    keeper_.holdsWorkspace();
  }
  if (keeper_.changedSinceSnapshot()) keeper_.take(kAtClose, late);
}

}  // namespace tessaryn::backups
