// The writer commits everything queued in one transaction: a batch that
// really holds several jobs, held at a gate until they are all queued.
#include "store_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;
using namespace tessaryn;
using store::Op;

namespace {

// Holds the writer before its next batch until opened.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  // Goes from false to true once and is never reset, so after the first release every later batch
  // passes the gate at once.
  bool open = false;
  void wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [this] { return open; });
  }
  void release() {
    {
      // The flag changes under the mutex so that a waiter cannot test it, miss the notification
      // and then sleep for good.
      std::lock_guard lock(mutex);
      open = true;
    }
    cv.notify_all();
  }
};

struct Outcome {
  bool ok = false, resync = false, answered = false;
};

struct Writer {
  fs::path dir;
  Gate gate;
  std::unique_ptr<host::StoreWriter> writer;
  std::mutex mutex;
  std::vector<Outcome> outcomes;

  Writer() {
    // The process id and the test's name keep test runs side by side out of each other's folder.
    dir = fs::temp_directory_path() / ("tessaryn-writer-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    store::Opening opening;
    auto db = store::KvStore::open(dir / "ws.db", opening);
    db->set("p", "a😀b");  // 4 UTF-16 units
    db->set("q", "keep");
    writer = std::make_unique<host::StoreWriter>(
        std::move(db), tessaryn::Error{}, [](std::function<void()> fn) { fn(); }, [this] { gate.wait(); });
  }
  // The order matters: the gate opens first, so a writer still waiting there can go on, and the
  // writer goes next because its callbacks use mutex and outcomes, which are declared after it and
  // would otherwise be destroyed before it.
  ~Writer() {
    gate.release();
    writer.reset();
    fs::remove_all(dir);
  }
  void add(Op op) {
    size_t index;
    {
      std::lock_guard lock(mutex);
      // The callback keeps an index, not a reference, because a later push_back may move the
      // elements. The lock ends before enqueue, since the callback takes the same mutex.
      index = outcomes.size();
      outcomes.push_back({});
    }
    writer->enqueue(std::move(op), [this, index](const host::WriteResult& r) {
      std::lock_guard lock(mutex);
      outcomes[index] = {r.status.ok(), r.resync, true};
    });
  }
  // ASSERT_TRUE leaves only this function when the wait times out; the calling test goes on.
  void run() {
    gate.release();
    ASSERT_TRUE(writer->waitIdle(std::chrono::seconds(10)));
  }
};

}  // namespace

// The last argument of a splice is the length the value must have afterwards, in UTF-16 units. "p"
// starts with 4, so adding "x" gives 5 and fits. Adding "y" gives 6, not 99. The "z" splice would
// come to 6 as announced, yet it is refused because the misfit before it bars further splices of
// "p"; "q" is not affected.
TEST(StoreWriter, ASpliceThatDoesNotFitInABatchNeverDeletesTheValue) {
  Writer w;
  w.add(Op::splice("p", 0, 0, "x", 5));   // fits: "xa😀b"
  w.add(Op::splice("p", 0, 0, "y", 99));  // lengths disagree
  w.add(Op::splice("p", 0, 0, "z", 6));   // made on the page's value, which the store lacks
  w.add(Op::set("q", "changed"));
  w.run();
  ASSERT_EQ(w.outcomes.size(), 4u);
  for (const auto& o : w.outcomes) EXPECT_TRUE(o.answered);
  EXPECT_TRUE(w.outcomes[0].ok);
  EXPECT_TRUE(w.outcomes[1].resync);
  EXPECT_TRUE(w.outcomes[2].resync) << "a splice after a misfit of its key is not applied";
  EXPECT_TRUE(w.outcomes[3].ok);
  EXPECT_EQ(w.writer->store()->get("p"), "xa😀b") << "the value stays as the last fitting write left it";
  EXPECT_EQ(w.writer->store()->get("q"), "changed");
}

TEST(StoreWriter, AfterAMisfitOnlyTheWholeValueIsTakenAndOnlyARemoveDeletes) {
  Writer w;
  w.add(Op::splice("p", 9, 0, "x", 5));  // beyond the end
  w.run();
  EXPECT_TRUE(w.outcomes[0].resync);
  // A later splice of that key is refused too, until the page sends the value whole.
  w.add(Op::splice("p", 0, 0, "x", 5));
  ASSERT_TRUE(w.writer->waitIdle(std::chrono::seconds(10)));
  EXPECT_TRUE(w.outcomes[1].resync);
  EXPECT_EQ(w.writer->store()->get("p"), "a😀b");
  w.add(Op::set("p", "entier"));
  // "entier" has 6 units, so position 6 is its very end and the result has 7. It is accepted
  // because the set before it replaced the whole value.
  w.add(Op::splice("p", 6, 0, "!", 7));
  w.add(Op::erase("q"));
  ASSERT_TRUE(w.writer->waitIdle(std::chrono::seconds(10)));
  EXPECT_TRUE(w.outcomes[2].ok && w.outcomes[3].ok && w.outcomes[4].ok);
  EXPECT_EQ(w.writer->store()->get("p"), "entier!");
  EXPECT_FALSE(w.writer->store()->get("q"));
}

TEST(StoreWriter, WithoutAStoreEveryWriteIsRefusedWithTheReason) {
  tessaryn::Error reason;
  {
    // With no store, the error passed here is what each write's status must carry. The writer's
    // block ends before reason is read.
    host::StoreWriter writer(nullptr, tessaryn::Error{tessaryn::ErrorCode::workspaceHeldBy, "tessaryn-kv 12"},
                             [](std::function<void()> fn) { fn(); });
    writer.enqueue(Op::set("k", "v"), [&](const host::WriteResult& r) { reason = r.status.error(); });
    ASSERT_TRUE(writer.waitIdle(std::chrono::seconds(5)));
  }
  EXPECT_EQ(reason.code, tessaryn::ErrorCode::workspaceHeldBy);
  EXPECT_EQ(reason.detail, "tessaryn-kv 12");
}
