#include "store_writer.h"

#include <vector>

namespace tessaryn::host {

StoreWriter::StoreWriter(std::unique_ptr<store::KvStore> db, store::Status openStatus, Post post)
    : db_(std::move(db)), openStatus_(std::move(openStatus)), post_(std::move(post)), thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StoreWriter::enqueue(store::Change change, Done done) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(change), std::move(done)});
  }
  wake_.notify_one();
}

bool StoreWriter::waitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, limit, [this] { return queue_.empty() && !busy_; });
}

std::map<std::string, std::string> StoreWriter::snapshot() {
  std::lock_guard lock(dbMutex_);
  return db_ ? db_->all() : std::map<std::string, std::string>{};
}

void StoreWriter::run() {
  for (;;) {
    std::vector<Job> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, nothing left to write
      // Everything queued goes in one transaction: fewer syncs while typing, same result.
      batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
      queue_.clear();
      busy_ = true;
    }
    std::vector<store::Change> changes;
    changes.reserve(batch.size());
    for (auto& job : batch) changes.push_back(std::move(job.change));
    store::Status status = openStatus_;
    if (db_) {
      std::lock_guard lock(dbMutex_);
      status = db_->apply(changes);
    }
    for (auto& job : batch) {
      if (job.done) post_([done = std::move(job.done), status] { done(status); });
    }
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
      if (queue_.empty()) idle_.notify_all();
    }
  }
}

}  // namespace tessaryn::host
