// Every I/O step of the store fails once: a typing workload (splices, moves,
// new and deleted cards, snapshots) runs through the real store writer with
// the Nth read, write, sync, truncate or lock failing (or the power cut
// there), for N = 1, 2, … until a run meets no fault. After each run the
// workspace is reopened and checked: nothing acknowledged is lost, nothing is
// half-written, SQLite's integrity check passes, each refusal reached the
// page, and each snapshot kept holds the workspace as it was.
// TESSARYN_FAULTS_FULL=1 tries every N; by default every 7th (and the first).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fault_vfs.h"
#include "kv_store.h"
#include "snapshot_keeper.h"
#include "sound_database.h"
#include "store_writer.h"

namespace fs = std::filesystem;
using namespace tessaryn;
using FaultError = faults::Error;
using faults::Fault;
using faults::FaultVfs;
using faults::Step;
using store::Op;

namespace {

using Values = std::map<std::string, std::string>;

// One step of the workload: a batch of writes, or a snapshot.
struct Action {
  std::vector<Op> ops;
  bool snapshot = false;
};

std::string words(const std::string& seed, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += seed + std::to_string(i % 97) + (i % 12 == 11 ? ".\n" : " ");
  return out;
}

void applyTo(Values& values, const Op& op) {
  switch (op.kind) {
    case Op::Kind::set: values[op.key] = op.text; break;
    case Op::Kind::remove: values.erase(op.key); break;
    case Op::Kind::splice: values[op.key].replace(op.at, op.remove, op.text); break;  // ASCII: units are bytes
  }
}

// The workspace before the workload: an index, a long text, a few cards.
Values seed() {
  Values v;
  v["qelm:idx"] = R"([{"name":"Roman","file":"roman.js"}])";
  v["qelm:ovr:roman.js"] = words("chapitre", 6000);  // several pieces
  for (int i = 0; i < 4; ++i) v["card:c" + std::to_string(i)] = words("carte" + std::to_string(i), 40 + i);
  v["order"] = "c0,c1,c2,c3";
  return v;
}

// What an author does in a few minutes, as the page sends it.
std::vector<Action> workload(const Values& start) {
  std::vector<Action> out;
  Values v = start;
  auto splice = [&](const std::string& key, size_t at, size_t remove, std::string text) {
    size_t length = v[key].size() - remove + text.size();
    Op op = Op::splice(key, at, remove, std::move(text), length);
    applyTo(v, op);
    return op;
  };
  auto add = [&](std::vector<Op> ops, bool snapshot = false) {
    for (const auto& op : ops)
      if (op.kind != Op::Kind::splice) applyTo(v, op);
    out.push_back({std::move(ops), snapshot});
  };
  const std::string text = "qelm:ovr:roman.js";
  // Typing: a few keystrokes per batch, in the middle of the long text.
  for (int i = 0; i < 3; ++i) {
    std::vector<Op> ops;
    for (int k = 0; k < 3; ++k) ops.push_back(splice(text, 30000 + i * 3 + k, 0, std::string(1, char('a' + k))));
    out.push_back({std::move(ops)});
  }
  add({}, true);
  // A card moved, a new card, a deleted card.
  add({Op::set("order", "c1,c0,c2,c3")});
  add({Op::set("card:c4", words("nouvelle", 30)), Op::set("order", "c1,c0,c2,c3,c4")});
  add({Op::erase("card:c2"), Op::set("order", "c1,c0,c3,c4")});
  // A paste across pieces, a cut at the start, a card rewritten whole.
  out.push_back({{splice(text, 5000, 20000, words("colle", 900))}});
  out.push_back({{splice(text, 0, 1000, ""), splice("card:c0", 3, 4, "XYZ")}});
  add({Op::set("card:c1", words("reprise", 80))});
  add({}, true);
  out.push_back({{splice(text, 12, 0, "fin")}});
  return out;
}

// The keys whose values differ, for a failure's report.
std::string differences(const Values& found, const Values& wanted) {
  std::string out;
  for (const auto& [k, v] : wanted)
    if (!found.count(k)) out += "\n  missing " + k;
    else if (found.at(k) != v) out += "\n  differs " + k + " (" + std::to_string(found.at(k).size()) + " bytes, not " + std::to_string(v.size()) + ")";
  for (const auto& [k, v] : found)
    if (!wanted.count(k)) out += "\n  extra " + k;
  return out;
}

// Holds the writer before each batch until the test lets one through.
struct Turnstile {
  std::mutex mutex;
  std::condition_variable cv;
  int permits = 0;
  bool open = false;
  void pass() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [this] { return open || permits > 0; });
    if (!open) --permits;
  }
  void let(bool forever = false) {
    {
      std::lock_guard lock(mutex);
      ++permits;
      open = open || forever;
    }
    cv.notify_all();
  }
};

struct Answer {
  bool ok = false;
  bool resync = false;
  std::string message;
};

// What one run saw: the refusals and what each snapshot should hold.
struct RunLog {
  size_t refusals = 0;
  size_t snapshotFailures = 0;
  // id, the workspace when taken (and as it was had the refused batch landed)
  struct Taken {
    std::string id;
    Values values;
    std::optional<Values> orElse;
  };
  std::vector<Taken> snapshots;
  // For a power cut: the state acknowledged last, and the one in flight.
  Values acknowledged;
  std::optional<Values> inFlight;
  bool cut = false;
};

class StoreFaults : public ::testing::Test {
 protected:
  fs::path dir;
  fs::path workspace() const { return dir / "tessaryn" / "workspace.db"; }

  void SetUp() override {
    FaultVfs::install();
    dir = fs::temp_directory_path() / ("tessaryn-faults-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    FaultVfs::install().disarm();
    fs::remove_all(dir);
  }

  void fresh() {
    fs::remove_all(dir);
    fs::create_directories(workspace().parent_path());
    store::Opening opening;
    auto db = store::KvStore::open(workspace(), opening);
    ASSERT_TRUE(db);
    std::vector<Op> ops;
    for (const auto& [k, v] : seed()) ops.push_back(Op::set(k, v));
    ASSERT_TRUE(db->apply(ops));
  }

  static backups::KeeperOptions keeperOptions() {
    backups::KeeperOptions options;
    auto clock = std::make_shared<long long>(1741953600);
    options.clock = [clock] { return backups::TimePoint(std::chrono::seconds(*clock += 60)); };
    options.freeSpace = [](const fs::path&) { return std::uintmax_t{1} << 40; };
    options.spareBytes = 0;
    return options;
  }

  // Runs the workload with `fault` armed; a refused batch is sent again
  // whole with the next one, as the page does.
  RunLog run(std::optional<Fault> fault) {
    RunLog log;
    auto& vfs = FaultVfs::install();
    Values model = seed();
    log.acknowledged = model;
    if (fault) vfs.arm(dir, *fault);
    else vfs.count(dir);
    {
      store::Opening opening;
      auto db = store::KvStore::open(workspace(), opening);
      if (!db || opening.kind != store::Opening::Kind::opened) {
        // The fault struck while opening: the writer refuses everything, with the reason.
        EXPECT_NE(opening.reason.code, ErrorCode::notSet);
        if (std::getenv("FAULTS_DEBUG")) fprintf(stderr, "open: kind %d reason %s\n", int(opening.kind), logText(opening.reason).c_str());
        ++log.refusals;
        return log;
      }
      Turnstile turnstile;
      host::StoreWriter writer(
          std::move(db), tessaryn::Error{}, [](std::function<void()> fn) { fn(); }, [&] { turnstile.pass(); });
      backups::SnapshotKeeper keeper(workspace(), keeperOptions());
      keeper.load();
      std::vector<Op> resend;  // whole values of the keys a refused batch touched
      auto actions = workload(model);
      for (size_t a = 0; a < actions.size() && !vfs.cut(); ++a) {
        auto& action = actions[a];
        if (action.snapshot) {
          auto taken = keeper.take("essai");
          if (taken.ok())
            log.snapshots.push_back({taken.value().id, log.acknowledged,
                                     resend.empty() ? std::nullopt : std::optional<Values>(model)});
          else {
            EXPECT_NE(taken.error().code, ErrorCode::notSet) << "a snapshot that failed says why";
            EXPECT_FALSE(keeper.takeNotices().empty()) << "the author hears a snapshot failed";
            ++log.snapshotFailures;
          }
          continue;
        }
        Values before = model;
        std::vector<Op> ops = std::move(resend);
        resend.clear();
        for (auto& op : action.ops) ops.push_back(op);
        for (const auto& op : action.ops) applyTo(model, op);
        std::mutex m;
        std::condition_variable cv;
        std::vector<std::optional<Answer>> answers(ops.size());
        for (size_t i = 0; i < ops.size(); ++i)
          writer.enqueue(ops[i], [&, i](const host::WriteResult& r) {
            std::lock_guard lock(m);
            answers[i] = Answer{r.status.ok(), r.resync, r.status.ok() ? std::string() : logText(r.status.error())};
            cv.notify_all();
          });
        turnstile.let();
        {
          std::unique_lock lock(m);
          cv.wait(lock, [&] {
            for (auto& x : answers)
              if (!x) return false;
            return true;
          });
        }
        bool refused = false;
        for (const auto& x : answers) {
          if (x->ok) continue;
          refused = true;
          EXPECT_FALSE(x->message.empty()) << "a refusal tells the page why";
        }
        if (!refused) {
          log.acknowledged = model;
          continue;
        }
        ++log.refusals;
        if (vfs.cut()) {
          log.inFlight = model;
          log.acknowledged = before;
          break;
        }
        // The page keeps the change and writes it again: as whole values, since
        // the store may or may not hold the refused splices.
        std::set<std::string> keys;
        for (const auto& op : ops) keys.insert(op.key);
        for (const auto& key : keys)
          resend.push_back(model.count(key) ? Op::set(key, model[key]) : Op::erase(key));
      }
      if (!resend.empty() && !vfs.cut()) {
        // The last batch was refused: the page's next write carries it, once
        // the disk has room again.
        vfs.relieve();
        std::mutex m;
        std::condition_variable cv;
        size_t left = resend.size();
        bool allOk = true;
        for (auto& op : resend)
          writer.enqueue(op, [&](const host::WriteResult& r) {
            std::lock_guard lock(m);
            allOk = allOk && r.status.ok();
            --left;
            cv.notify_all();
          });
        turnstile.let();
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return left == 0; });
        EXPECT_TRUE(allOk) << "a one-off fault does not keep refusing";
        if (allOk) log.acknowledged = model;
      }
      log.cut = vfs.cut();
      turnstile.let(true);
    }
    if (log.cut) vfs.powerCut();
    return log;
  }

  // Reopens the workspace without faults and checks what it holds.
  void check(const RunLog& log, const std::string& label) {
    auto& vfs = FaultVfs::install();
    vfs.disarm();
    store::Opening opening;
    auto db = store::KvStore::open(workspace(), opening);
    ASSERT_TRUE(db) << label << ": " << opening.reason;
    ASSERT_EQ(opening.kind, store::Opening::Kind::opened) << label << ": " << opening.reason;
    faults::expectSoundDatabase(workspace(), *db, label);
    Values found = db->all();
    for (const auto& info : db->list()) EXPECT_EQ(info.bytes, found[info.key].size()) << label << ": " << info.key;
    if (log.inFlight)
      EXPECT_TRUE(found == log.acknowledged || found == *log.inFlight)
          << label << ": the workspace is neither before nor after the write in flight" << differences(found, log.acknowledged);
    else
      EXPECT_TRUE(found == log.acknowledged) << label << ": an acknowledged change is missing or wrong"
                                             << differences(found, log.acknowledged);
    db.reset();
    backups::SnapshotKeeper keeper(workspace(), keeperOptions());
    keeper.load();
    for (const auto& taken : log.snapshots) {
      auto held = keeper.readAll(taken.id);
      ASSERT_TRUE(held) << label << ": snapshot " << taken.id << " cannot be read: " << held.error();
      EXPECT_TRUE(held.value() == taken.values || (taken.orElse && held.value() == *taken.orElse))
          << label << ": snapshot " << taken.id << " does not hold the workspace as it was" << differences(held.value(), taken.values);
    }
  }

  // Fails each call of `step` in turn until the workload passes untouched.
  void sweep(Step step, FaultError error, bool powerCut = false, bool persistent = false) {
    bool full = std::getenv("TESSARYN_FAULTS_FULL") != nullptr;
    long stride = full ? 1 : 7;
    fresh();
    RunLog clean = run(std::nullopt);
    long total = FaultVfs::install().calls(step);
    FaultVfs::install().disarm();
    check(clean, "without a fault");
    ASSERT_GT(total, 0) << "the workload never reaches a " << faults::name(step);
    std::printf("  %s%s, %s: %ld calls, every %ld\n", powerCut ? "power cut at " : "", faults::name(step),
                faults::name(error), total, stride);
    std::fflush(stdout);
    for (long n = 1; n <= total + 1; n = n == 1 && stride > 1 ? stride : n + stride) {
      std::string label = std::string(powerCut ? "power cut at " : persistent ? "from " : "") + faults::name(step) + " #" + std::to_string(n) +
                          " (" + faults::name(error) + ")";
      fresh();
      RunLog log = run(Fault{step, n, error, persistent, powerCut});
      bool fired = FaultVfs::install().disarm() || log.cut;
      check(log, label);
      if (HasFatalFailure() || ::testing::Test::HasFailure()) return;  // one report per kind is enough
      if (!fired) break;
      if (std::getenv("FAULTS_DEBUG")) std::fprintf(stderr, "%s ok\n", label.c_str());
    }
  }
};

TEST_F(StoreFaults, EachWriteThatFailsLeavesTheWorkspaceBeforeOrAfter) {
  sweep(Step::write, FaultError::io);
  sweep(Step::write, FaultError::full);
}

// Every write refused until the disk has room again: each batch is told, and
// the change sent again afterwards lands whole.
TEST_F(StoreFaults, ADiskThatStaysFullRefusesEveryBatchAndLosesNothing) { sweep(Step::write, FaultError::full, false, true); }

TEST_F(StoreFaults, EachSyncThatFailsLeavesTheWorkspaceBeforeOrAfter) { sweep(Step::sync, FaultError::io); }

TEST_F(StoreFaults, EachTruncateThatFailsLeavesTheWorkspaceBeforeOrAfter) {
  sweep(Step::truncate, FaultError::io);
  sweep(Step::truncate, FaultError::full);
}

TEST_F(StoreFaults, EachLockThatFailsLeavesTheWorkspaceBeforeOrAfter) {
  sweep(Step::lock, FaultError::busy);
  sweep(Step::lock, FaultError::io);
}

TEST_F(StoreFaults, EachReadThatFailsNeitherLosesNorInventsAValue) { sweep(Step::read, FaultError::io); }

TEST_F(StoreFaults, APowerCutKeepsEveryAcknowledgedChange) {
  sweep(Step::write, FaultError::io, true);
  sweep(Step::sync, FaultError::io, true);
}

}  // namespace
