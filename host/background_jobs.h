// Long work the page asks for (a book, a manuscript, a file and its fsync)
// runs on GLib's worker threads, so the window keeps drawing; its completion
// comes back on the main loop. The app stays up until each completion has
// run; at the end, what has not started is cancelled and what runs is waited
// for, bounded: a file being written lands whole.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

typedef struct _GCancellable GCancellable;

namespace tessaryn::host {

// True once the app is closing: work not yet under way should not begin.
using Cancelled = std::function<bool()>;
// Runs on a worker thread; returns what to do with its result on the main loop.
using Job = std::function<std::function<void()>(const Cancelled&)>;
// Hands a job to whoever runs long work.
using RunJob = std::function<void(Job)>;

class BackgroundJobs {
 public:
  // Called on the main loop as a job starts; returns what to call once its
  // completion has run (the app keeps itself alive for it meanwhile).
  using Hold = std::function<std::function<void()>()>;

  explicit BackgroundJobs(Hold hold = {});
  // Cancels; a job still running ends on its own (jobs hold nothing of the runner's).
  ~BackgroundJobs();
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;

  // The completion runs on the main context of the calling thread.
  void run(Job job);
  // Cancels, then waits until every job has returned, at most `limit`.
  // True when none is left running.
  bool finish(std::chrono::milliseconds limit);

  struct Running;

 private:
  struct Count {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
  };
  Hold hold_;
  std::shared_ptr<Count> count_;
  std::unique_ptr<GCancellable, void (*)(void*)> cancellable_;
};

}  // namespace tessaryn::host
