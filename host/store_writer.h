// Commits the page's store writes in order on a thread of their own, so a
// long project never stalls the window, and tells the page when each landed.
// The writer keeps no copy of the values: a splice is applied to the pieces
// on disk.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kv_store.h"

namespace tessaryn::host {

// Outcome of one write as the page learns it.
struct WriteResult {
  store::Status status;
  bool resync = false;  // a splice did not fit the stored value: send it whole
  std::vector<std::string> misfits;  // the keys of those splices
};

class StoreWriter {
 public:
  using Done = std::function<void(const WriteResult&)>;
  // Runs a completion on the thread that owns the page (the main loop).
  using Post = std::function<void(std::function<void()>)>;
  // Runs on the writer's thread before it takes the next batch (tests hold it there).
  using BeforeBatch = std::function<void()>;

  // `db` may be null when the workspace could not be opened; every write is
  // then refused with `refusal`.
  StoreWriter(std::unique_ptr<store::KvStore> db, Error refusal, Post post, BeforeBatch beforeBatch = {});
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  void enqueue(store::Op op, Done done);
  // Several writes committed in one transaction with each other (and
  // whatever else is queued), answered once.
  void enqueue(std::vector<store::Op> ops, Done done);
  // True once every write queued so far is finished (committed or refused).
  bool waitIdle(std::chrono::milliseconds limit);
  // The store, for reads (null when it could not be opened).
  const store::KvStore* store() const { return db_.get(); }
  // Called on the writer's thread after each batch the store accepted;
  // once replaced (or cleared), the previous one is never called again.
  void onCommitted(std::function<void()> fn) {
    std::lock_guard lock(committedMutex_);
    committed_ = std::move(fn);
  }

 private:
  struct Job {
    std::vector<store::Op> ops;
    Done done;
  };
  void run();
  void commit(std::deque<Job>& batch);

  std::unique_ptr<store::KvStore> db_;
  Error refusal_;
  Post post_;
  BeforeBatch beforeBatch_;
  std::mutex committedMutex_;  // held while the hook runs
  std::function<void()> committed_;
  std::mutex mutex_;  // guards the queue and flags
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  // Keys whose stored value no longer matches the page's: splices on them
  // are refused until the page sends the value whole. Writer thread only.
  std::set<std::string> misfits_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace tessaryn::host
