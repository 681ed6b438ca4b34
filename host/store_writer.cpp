#include "store_writer.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace tessaryn::host {
namespace {

// UTF-16 units of the character whose UTF-8 lead byte is `lead`, and its byte length.
inline void measure(unsigned char lead, size_t& units, size_t& bytes) {
  if (lead < 0x80) {
    units = 1, bytes = 1;
  } else if (lead >= 0xF0) {
    units = 2, bytes = 4;
  } else if (lead >= 0xE0) {
    units = 1, bytes = 3;
  } else {
    units = 1, bytes = 2;
  }
}

}  // namespace

std::optional<size_t> utf8OffsetOfUtf16(std::string_view text, size_t units, size_t from) {
  size_t pos = from, seen = 0;
  while (seen < units) {
    // Runs of ASCII, eight bytes at a time: most of a stored project is ASCII.
    while (seen + 8 <= units && pos + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
      if (word & 0x8080808080808080ULL) break;
      pos += 8;
      seen += 8;
    }
    if (seen == units) break;
    if (pos >= text.size()) return std::nullopt;
    size_t u, b;
    measure(static_cast<unsigned char>(text[pos]), u, b);
    if (seen + u > units) return std::nullopt;  // inside a surrogate pair
    seen += u;
    pos += b;
  }
  return pos <= text.size() ? std::optional<size_t>(pos) : std::nullopt;
}

size_t utf16Length(std::string_view text) {
  size_t pos = 0, units = 0;
  while (pos < text.size()) {
    size_t u, b;
    measure(static_cast<unsigned char>(text[pos]), u, b);
    units += u;
    pos += b;
  }
  return units;
}

StoreWriter::StoreWriter(std::unique_ptr<store::KvStore> db, store::Status openStatus, Post post,
                         std::map<std::string, std::string> values)
    : db_(std::move(db)),
      openStatus_(std::move(openStatus)),
      post_(std::move(post)),
      values_(std::move(values)),
      thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StoreWriter::push(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void StoreWriter::enqueue(store::Change change, Done done) { push({std::move(change), std::move(done)}); }
void StoreWriter::enqueue(Splice splice, Done done) { push({std::move(splice), std::move(done)}); }

bool StoreWriter::waitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, limit, [this] { return queue_.empty() && !busy_; });
}

std::map<std::string, std::string> StoreWriter::snapshot() {
  std::lock_guard lock(dataMutex_);
  return values_;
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
    std::vector<bool> resync(batch.size(), false);
    store::Status status = openStatus_;
    {
      std::lock_guard lock(dataMutex_);
      // Bring the values up to date in order, then write each touched key once.
      std::vector<std::string> touched;
      std::set<std::string> seen;
      for (size_t i = 0; i < batch.size(); ++i) {
        std::string key;
        if (auto* change = std::get_if<store::Change>(&batch[i].write)) {
          key = change->key;
          lengths_.erase(key);
          if (change->value)
            values_[key] = std::move(*change->value);
          else
            values_.erase(key);
        } else {
          auto& s = std::get<Splice>(batch[i].write);
          key = s.key;
          auto it = values_.find(key);
          std::optional<size_t> start, end;
          if (it != values_.end()) start = utf8OffsetOfUtf16(it->second, s.at);
          if (start) end = utf8OffsetOfUtf16(it->second, s.remove, *start);
          if (!end) {
            resync[i] = true;
            continue;
          }
          // The length check costs a walk of the whole value only the first time.
          auto known = lengths_.find(key);
          size_t before = known != lengths_.end() ? known->second : utf16Length(it->second);
          size_t removedUnits = s.remove;
          it->second.replace(*start, *end - *start, s.insert);
          size_t after = before - removedUnits + utf16Length(s.insert);
          lengths_[key] = after;
          if (after != s.length) {
            lengths_.erase(key);
            // The page and the host no longer agree on this value: the page sends it whole.
            values_.erase(it);
            resync[i] = true;
            continue;
          }
        }
        if (seen.insert(key).second) touched.push_back(key);
      }
      if (db_) {
        std::vector<store::Change> changes;
        changes.reserve(touched.size());
        for (const auto& key : touched) {
          auto it = values_.find(key);
          changes.push_back({key, it == values_.end() ? std::nullopt : std::optional<std::string>(it->second)});
        }
        status = db_->apply(changes);
      }
    }
    for (size_t i = 0; i < batch.size(); ++i) {
      if (!batch[i].done) continue;
      WriteResult result{resync[i] ? store::Status::failure("valeur désaccordée") : status, resync[i]};
      post_([done = std::move(batch[i].done), result] { done(result); });
    }
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
      if (queue_.empty()) idle_.notify_all();
    }
  }
}

}  // namespace tessaryn::host
