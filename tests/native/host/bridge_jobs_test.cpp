// Long operations as the app runs them: handed to worker threads, replied to
// in the order they came, and not begun once the app is closing.
#include "bridge.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace tessaryn;

namespace {

// The app's worker threads, held back until the test lets them run.
struct HeldJobs {
  std::deque<host::Job> waiting;
  bool closing = false;
  // Runs the oldest job and its completion at once on the calling thread. waiting must not be
  // empty. The job leaves the queue before it runs, so one that queues another job finds the deque
  // in order. cancelled() reads closing at the moment it is asked, not when the job was queued.
  void runNext() {
    auto job = std::move(waiting.front());
    waiting.pop_front();
    job([this] { return closing; })();
  }
};

struct Fixture {
  fs::path dir;
  HeldJobs jobs;
  std::unique_ptr<host::StoreWriter> writer;
  std::unique_ptr<host::Bridge> bridge;
  std::vector<json> replies;

  Fixture() {
    dir = freshTestFolder("tessaryn-bridge-jobs");
    store::Opening opening;
    writer = std::make_unique<host::StoreWriter>(store::KvStore::open(dir / "ws.db", opening), tessaryn::Error{},
                                                 [](std::function<void()> fn) { fn(); });
    host::BridgeServices services{[this] { return dir / "Downloads"; },
                                  [](const std::string&) { return tessaryn::Status(tessaryn::ErrorCode::noProgramForAddress); }};
    // Jobs are only stored, so nothing a test sends as a long operation happens before runNext.
    services.runJob = [this](host::Job job) { jobs.waiting.push_back(std::move(job)); };
    bridge = std::make_unique<host::Bridge>(*writer, services);
  }
  ~Fixture() {
    writer.reset();
    fs::remove_all(dir);
  }

  // Returns without waiting for the reply, which is added to replies when it comes; a blocking
  // wait would never end while the job is held back.
  void send(const json& request) {
    bridge->handleMessage(request.dump(), [this](std::string text) { replies.push_back(json::parse(text)); });
  }
  // Waits for pending writes before reading. A missing key and an empty value both give "", so the
  // result cannot tell them apart.
  std::string stored(const std::string& key) {
    writer->waitIdle(std::chrono::seconds(5));
    return writer->store()->get(key).value_or("");
  }
};

const json kModel = {{"format", "odt"},
                     {"title", "Le Livre"},
                     {"author", "A. Autrice"},
                     {"blocks", {{{"t", "title"}, {"x", "Le Livre"}}, {{"t", "p"}, {"x", "Il était une fois."}}}}};

}  // namespace

TEST(BridgeJobs, ALongMessageIsReadOffTheMainLoopAndTheOnesBehindItWaitTheirTurn) {
  Fixture f;
  // 400 KiB is long enough for the message to be parsed in a job, while the two short ones sent
  // after it get no job of their own.
  const std::string chapter(400 * 1024, 'a');
  f.send({{"op", "store.set"}, {"key", "p"}, {"value", chapter}});
  f.send({{"op", "store.set"}, {"key", "p"}, {"value", "la fin"}});
  f.send({{"op", "store.set"}, {"key", "q"}, {"value", "après"}});
  ASSERT_EQ(f.jobs.waiting.size(), 1u);  // the long one's reading
  EXPECT_TRUE(f.replies.empty());
  EXPECT_EQ(f.stored("q"), "");  // nothing overtook it
  f.jobs.runNext();
  // Both writes go to the same key, so the order shows in the result: had "la fin" been stored
  // first, the long chapter would have replaced it.
  EXPECT_EQ(f.stored("p"), "la fin");
  EXPECT_EQ(f.stored("q"), "après");
  ASSERT_EQ(f.replies.size(), 3u);  // each after its commit
  for (const auto& reply : f.replies) EXPECT_EQ(reply, json({{"ok", true}}));
}

TEST(BridgeJobs, BooksManuscriptsAndFilesAreWrittenAsJobs) {
  Fixture f;
  f.send({{"op", "book.write"}, {"model", kModel.dump()}});
  f.send({{"op", "download.save"}, {"name", "projet.json"}, {"text", "{}"}});
  // This manuscript cannot be read, which shows that a failing job still answers, and in its turn:
  // its refusal is the third reply, after the two successes.
  f.send({{"op", "manuscript.read"}, {"name", "x.docx"}, {"base64", "bm90IGEgemlw"}});
  ASSERT_EQ(f.jobs.waiting.size(), 3u);
  EXPECT_TRUE(f.replies.empty());
  EXPECT_FALSE(fs::exists(f.dir / "Downloads" / "le-livre.odt"));
  while (!f.jobs.waiting.empty()) f.jobs.runNext();
  ASSERT_EQ(f.replies.size(), 3u);
  EXPECT_EQ(f.replies[0]["name"], "le-livre.odt");
  EXPECT_EQ(f.replies[1]["name"], "projet.json");
  EXPECT_EQ(f.replies[2]["ok"], false);
  EXPECT_TRUE(fs::exists(f.dir / "Downloads" / "le-livre.odt"));
}

TEST(BridgeJobs, WorkNotBegunWhenTheAppClosesIsNotBegun) {
  Fixture f;
  f.send({{"op", "book.write"}, {"model", kModel.dump()}});
  // Set after the request is queued and before its job runs, so the job finds cancelled() true.
  // The page still gets a reply, and not even the Downloads folder is made.
  f.jobs.closing = true;
  f.jobs.runNext();
  ASSERT_EQ(f.replies.size(), 1u);
  EXPECT_EQ(f.replies[0]["ok"], false);
  EXPECT_FALSE(fs::exists(f.dir / "Downloads"));
}
