// Automatic snapshots of the workspace on a thread of their own: one when the
// app starts, one 30 minutes after the first write that follows a snapshot,
// one whenever the page asks (before a destructive command), and one when
// the app closes, after the last write, within a time limit. Typing never
// waits for them: the copy reads its own consistent state of the workspace
// while the store writer goes on committing.
#pragma once

#include "error_code.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "snapshot_keeper.h"

namespace tessaryn::backups {

struct ServiceOptions {
  KeeperOptions keeper;
  std::chrono::milliseconds writingInterval{std::chrono::minutes(30)};
  // How often the thread looks for new writes by itself; never when zero:
  // the writer then tells of each commit (written()), and between writes
  // the thread sleeps.
  std::chrono::milliseconds pollInterval{0};
  // Waits (bounded) until the writes already sent are committed, so that a
  // snapshot asked for by the page holds them.
  std::function<void()> settle;
  // Runs a completion on the thread that owns the page.
  std::function<void(std::function<void()>)> post = [](std::function<void()> fn) { fn(); };
};

class BackupService {
 public:
  using TakeDone = std::function<void(const TakeResult&)>;
  using ReadDone = std::function<void(const Result<ProjectCopy>&)>;
  using ListDone = std::function<void(const std::vector<Snapshot>&)>;

  // Starts the thread, which reads the folder and takes the start-up snapshot.
  BackupService(std::filesystem::path workspace, ServiceOptions options = {});
  // Stops at once: a copy under way is abandoned (and removed).
  ~BackupService();
  BackupService(const BackupService&) = delete;
  BackupService& operator=(const BackupService&) = delete;

  void take(std::string reason, TakeDone done);
  void list(ListDone done);
  void readProject(std::string id, std::string file, ReadDone done);
  // The texts to show the author, each once per session; cleared as taken.
  std::vector<std::string> takeNotices();
  // The same, once every request made before has been dealt with.
  using NoticesDone = std::function<void(const std::vector<std::string>&)>;
  void noticesWhenDone(NoticesDone done);
  // Looks for writes now, as the thread does every poll interval.
  void poll();
  // Something was committed to the workspace: the count towards the next
  // snapshot starts, if it has not. Cheap; from any thread.
  void written();
  // Stops the thread (a snapshot under way is abandoned when `limit` passes),
  // then takes the closing snapshot on the caller's thread when anything was
  // written since the last one, abandoned too when `limit` passes.
  void finish(std::chrono::milliseconds limit);
  // True once every request made so far has been dealt with (tests, benchmarks).
  bool waitIdle(std::chrono::milliseconds limit);

 private:
  using Job = std::function<void()>;
  void push(Job job);
  void run();
  void takeNow(const std::string& reason, const TakeDone& done);
  bool tick();  // true when it took a snapshot
  void collectNotices();
  void publish();  // the folder as the thread sees it, for list()

  SnapshotKeeper keeper_;  // used on the thread only
  ServiceOptions options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  bool writeAnnounced_ = false;  // written() since the thread last looked
  std::atomic<bool> cancel_{false};
  std::optional<TimePoint> firstWriteAt_;  // thread only
  std::atomic<bool> verifying_{false};     // the full check has work left
  std::atomic<bool> recheckQueued_{false};
  std::vector<Snapshot> published_;  // the folder as last seen by the thread
  bool loaded_ = false;
  std::vector<std::string> notices_;
  std::set<std::string> told_;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace tessaryn::backups
