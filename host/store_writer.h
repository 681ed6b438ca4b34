// Commits the page's store writes in order on a thread of their own, so a
// long project never stalls the window, and tells the page when each landed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "kv_store.h"

namespace tessaryn::host {

class StoreWriter {
 public:
  using Done = std::function<void(const store::Status&)>;
  // Runs a completion on the thread that owns the page (the main loop).
  using Post = std::function<void(std::function<void()>)>;

  // `db` may be null when the workspace could not be opened; every write is
  // then refused with `openStatus`'s reason.
  StoreWriter(std::unique_ptr<store::KvStore> db, store::Status openStatus, Post post);
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  void enqueue(store::Change change, Done done);
  // True once every write queued so far is finished (committed or refused).
  bool waitIdle(std::chrono::milliseconds limit);
  // Everything committed, for a page that loads again.
  std::map<std::string, std::string> snapshot();

 private:
  struct Job {
    store::Change change;
    Done done;
  };
  void run();

  std::unique_ptr<store::KvStore> db_;
  store::Status openStatus_;
  Post post_;
  std::mutex mutex_;    // guards the queue and flags
  std::mutex dbMutex_;  // guards the database; held while committing
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace tessaryn::host
