#include "store_writer.h"

#include <vector>

namespace tessaryn::host {

StoreWriter::StoreWriter(std::unique_ptr<store::KvStore> db, Error refusal, Post post, BeforeBatch beforeBatch)
    : db_(std::move(db)),
      refusal_(std::move(refusal)),
      post_(std::move(post)),
      beforeBatch_(std::move(beforeBatch)),
      thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StoreWriter::enqueue(store::Op op, Done done) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(op), std::move(done)});
  }
  wake_.notify_one();
}

bool StoreWriter::waitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, limit, [this] { return queue_.empty() && !busy_; });
}

void StoreWriter::run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, nothing left to write
    }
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
  std::vector<bool> refusedSplice(batch.size(), false);
  std::vector<size_t> sent;  // positions in `batch` of the ops handed to the store
  auto previousMisfits = misfits_;
  for (size_t i = 0; i < batch.size(); ++i) {
    auto& op = batch[i].op;
    if (op.kind == store::Op::Kind::splice && misfits_.count(op.key)) {
      refusedSplice[i] = true;
      continue;
    }
    if (op.kind != store::Op::Kind::splice) misfits_.erase(op.key);
    sent.push_back(i);
    ops.push_back(std::move(op));
  }
  store::Status status = refusal_;
  std::vector<bool> misfit;
  if (db_) status = db_->apply(ops, &misfit);
  if (!status) misfits_ = previousMisfits;  // nothing of the batch happened
  for (size_t k = 0; status && k < sent.size(); ++k) {
    if (!misfit[k]) continue;
    refusedSplice[sent[k]] = true;
    misfits_.insert(ops[k].key);
  }
  // A splice that did not fit changed nothing; the page sends the value whole.
  for (size_t i = 0; i < batch.size(); ++i) {
    if (!batch[i].done) continue;
    WriteResult result{refusedSplice[i] ? store::Status(ErrorCode::valueMismatch) : status, refusedSplice[i]};
    post_([done = std::move(batch[i].done), result] { done(result); });
  }
}

}  // namespace tessaryn::host
