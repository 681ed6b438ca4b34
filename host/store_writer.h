// Commits the page's store writes in order on a thread of their own, so a
// long project never stalls the window, and tells the page when each landed.
// It keeps the latest value of every key, so the page can send only the part
// of a long value that changed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "kv_store.h"

namespace tessaryn::host {

// Replaces `remove` UTF-16 units at UTF-16 offset `at` of the key's value by
// `insert`; `length` is the value's UTF-16 length afterwards, as a check.
struct Splice {
  std::string key;
  size_t at = 0;
  size_t remove = 0;
  std::string insert;
  size_t length = 0;
};

// Outcome of one write as the page learns it.
struct WriteResult {
  store::Status status;
  bool resync = false;  // the splice did not fit the value: send it whole
};

class StoreWriter {
 public:
  using Done = std::function<void(const WriteResult&)>;
  // Runs a completion on the thread that owns the page (the main loop).
  using Post = std::function<void(std::function<void()>)>;

  // `db` may be null when the workspace could not be opened; every write is
  // then refused with `openStatus`'s reason.
  StoreWriter(std::unique_ptr<store::KvStore> db, store::Status openStatus, Post post,
              std::map<std::string, std::string> values = {});
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  void enqueue(store::Change change, Done done);
  void enqueue(Splice splice, Done done);
  // True once every write queued so far is finished (committed or refused).
  bool waitIdle(std::chrono::milliseconds limit);
  // The latest value of every key, for a page that loads again.
  std::map<std::string, std::string> snapshot();

 private:
  struct Job {
    std::variant<store::Change, Splice> write;
    Done done;
  };
  void run();
  void push(Job job);

  std::unique_ptr<store::KvStore> db_;
  store::Status openStatus_;
  Post post_;
  std::mutex mutex_;    // guards the queue and flags
  std::mutex dataMutex_;  // guards the values and the database; held while committing
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  std::map<std::string, std::string> values_;
  std::map<std::string, size_t> lengths_;  // UTF-16 lengths of spliced values
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

// Byte offset in UTF-8 text of a UTF-16 offset; nothing when the offset is
// beyond the text or splits a character.
std::optional<size_t> utf8OffsetOfUtf16(std::string_view text, size_t units, size_t from = 0);
size_t utf16Length(std::string_view text);

}  // namespace tessaryn::host
