/*
 * Applies store operations on one background thread, so enqueue returns without waiting for the
 * disk. Jobs collect in a queue; run() takes the whole queue as a batch, and commit() applies it
 * and hands each job's result to `post_`. The queue and the busy and stopping flags are shared
 * under `mutex_`, while `misfits_` is used by commit() on the writer thread.
 */
#include "store_writer.h"

#include <pthread.h>

#include <vector>

namespace tessaryn::host {

// The thread starts inside the initialiser list and uses the other members at once, so `thread_`
// must be declared after them.
StoreWriter::StoreWriter(std::unique_ptr<store::KvStore> db, Error refusal, Post post, BeforeBatch beforeBatch)
    : db_(std::move(db)),
      refusal_(std::move(refusal)),
      post_(std::move(post)),
      beforeBatch_(std::move(beforeBatch)),
      thread_([this] { run(); }) {}

// Jobs already queued are still written: run() returns only once the queue is empty, and the join
// waits for that.
StoreWriter::~StoreWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StoreWriter::enqueue(store::Op op, Done done) {
  std::vector<store::Op> ops;
  ops.push_back(std::move(op));
  enqueue(std::move(ops), std::move(done));
}

void StoreWriter::enqueue(std::vector<store::Op> ops, Done done) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(ops), std::move(done)});
  }
  wake_.notify_one();
}

// False when the limit passes first. `busy_` is checked too because the queue is already empty
// while its batch is being committed.
bool StoreWriter::waitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, limit, [this] { return queue_.empty() && !busy_; });
}

void StoreWriter::run() {
  pthread_setname_np(pthread_self(), "store-writer");  // as the system's tools show it
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, nothing left to write
    }
    // Runs unlocked and before the swap, so operations queued meanwhile join this batch and
    // waitIdle() still sees a filled queue.
    if (beforeBatch_) beforeBatch_();
    std::deque<Job> batch;
    {
      // Everything queued goes in one transaction: fewer syncs while typing, same result.
      std::lock_guard lock(mutex_);
      batch.swap(queue_);
      busy_ = true;
    }
    commit(batch);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
      if (queue_.empty()) idle_.notify_all();
    }
  }
}

void StoreWriter::commit(std::deque<Job>& batch) {
  std::vector<store::Op> ops;
  std::vector<size_t> jobOf;  // for each op handed to the store, its job
  std::vector<std::vector<std::string>> misfitKeys(batch.size());
  auto previousMisfits = misfits_;
  for (size_t i = 0; i < batch.size(); ++i) {
    for (auto& op : batch[i].ops) {
      // Once a splice on a key has failed to fit, later splices on it are held back and reported
      // for resync until another kind of operation on that key clears the mark.
      if (op.kind == store::Op::Kind::splice && misfits_.count(op.key)) {
        misfitKeys[i].push_back(op.key);
        continue;
      }
      if (op.kind != store::Op::Kind::splice) misfits_.erase(op.key);
      jobOf.push_back(i);
      ops.push_back(std::move(op));
    }
  }
  // Without a store, this refusal is the answer to every job.
  store::Status status = refusal_;
  std::vector<bool> misfit;
  if (db_) status = db_->apply(ops, &misfit);
  if (!status) {
    misfits_ = previousMisfits;  // nothing of the batch happened
    for (auto& keys : misfitKeys) keys.clear();
  } else if (!ops.empty()) {
    std::lock_guard lock(committedMutex_);
    if (committed_) committed_();
  }
  for (size_t k = 0; status && k < ops.size(); ++k) {
    if (!misfit[k]) continue;
    // `jobOf` leads back to the sender: jobs of two and one operations give 0, 0, 1, so a misfit
    // at k = 2 belongs to job 1.
    misfitKeys[jobOf[k]].push_back(ops[k].key);
    misfits_.insert(ops[k].key);
  }
  // A splice that did not fit changed nothing; the page sends the value whole.
  for (size_t i = 0; i < batch.size(); ++i) {
    if (!batch[i].done) continue;
    bool resync = !misfitKeys[i].empty();
    WriteResult result{resync ? store::Status(ErrorCode::valueMismatch) : status, resync, std::move(misfitKeys[i])};
    post_([done = std::move(batch[i].done), result] { done(result); });
  }
}

}  // namespace tessaryn::host
