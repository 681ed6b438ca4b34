// Commit latency of the store writer while snapshots are taken, natively.
//   tessaryn-backup-bench [FOLDER] [MB]
// A workspace of about MB megabytes (a novel's card list with its versions);
// a writer commits a small value every 20 ms, as keystrokes in a note would,
// first alone, then while snapshots are taken one after another. Prints the
// commit latencies of both phases and the snapshots' durations.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "backup_service.h"
#include "store_writer.h"

using namespace tessaryn;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void print(const char* what, std::vector<double> xs) {
  if (xs.empty()) return std::printf("%s: none\n", what), void();
  std::sort(xs.begin(), xs.end());
  auto at = [&](double p) { return xs[std::min(xs.size() - 1, static_cast<size_t>(p * static_cast<double>(xs.size())))]; };
  std::printf("%s: median %.1f ms, p95 %.1f ms, p99 %.1f ms, max %.1f ms (%zu)\n", what, at(0.5), at(0.95), at(0.99),
              xs.back(), xs.size());
}

std::string novel(size_t bytes) {
  static const char* kWords[] = {"le", "port", "lettre", "phare", "soir", "matin", "silence", "voix", "mer", "vent"};
  std::string text = "[";
  for (size_t card = 0; text.size() < bytes; ++card) {
    text += card ? ",{\"t\":\"Chapitre\",\"full\":\"<div>" : "{\"t\":\"Chapitre\",\"full\":\"<div>";
    for (int w = 0; w < 2500; ++w) text += std::string(kWords[(w * 7 + card) % 10]) + (w % 80 == 79 ? ".</div><div>" : " ");
    text += "</div>\"}";
  }
  return text + "]";
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tessaryn-backup-bench";
  size_t megabytes = argc > 2 ? std::stoul(argv[2]) : 25;
  fs::remove_all(folder);
  fs::path workspace = folder / "tessaryn" / "workspace.db";
  store::Opening opening;
  {
    auto db = store::KvStore::open(workspace, opening);
    if (!db) return std::fprintf(stderr, "%s\n", tessaryn::logText(opening.reason).c_str()), 1;
    db->set("qelm:ovr:banc.js", novel(megabytes << 20));
  }
  std::printf("workspace: %.1f MB on disk\n", static_cast<double>(fs::file_size(workspace)) / 1048576.0);

  host::StoreWriter writer(store::KvStore::open(workspace, opening), {}, [](std::function<void()> fn) { fn(); });
  backups::ServiceOptions options;
  options.settle = [&] { writer.waitIdle(std::chrono::seconds(5)); };
  backups::BackupService service(workspace, options);
  service.waitIdle(std::chrono::minutes(5));

  // Rounds of typing alone and typing while snapshots follow one another,
  // alternated so that the machine's other work weighs on both alike.
  std::atomic<bool> wanted{false}, stop{false}, running{false};
  std::vector<double> snapshots;
  std::thread asker([&] {
    while (!stop) {
      if (!wanted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      std::promise<void> done;
      auto start = Clock::now();
      running = true;
      service.take("banc", [&](const backups::TakeResult&) { done.set_value(); });
      done.get_future().wait();
      running = false;
      snapshots.push_back(ms(Clock::now() - start));
    }
  });

  std::string note;
  std::vector<double> alone, during;
  auto round = Clock::duration(std::chrono::seconds(argc > 3 ? std::stoi(argv[3]) : 8));
  for (int r = 0; r < 6; ++r) {
    wanted = r % 2 == 1;
    auto end = Clock::now() + round;
    while (Clock::now() < end) {
      note += 'a';
      std::promise<void> done;
      bool snapshotUnderWay = running;
      auto start = Clock::now();
      writer.enqueue(store::Op::set("qelm:notes2:banc.js", note), [&](const host::WriteResult&) { done.set_value(); });
      done.get_future().wait();
      (snapshotUnderWay || running ? during : alone).push_back(ms(Clock::now() - start));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    wanted = false;
    while (running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop = true;
  asker.join();
  print("commit, no snapshot under way", alone);
  print("commit, a snapshot under way", during);
  print("snapshot (copy, check, description)", snapshots);
  service.finish(std::chrono::seconds(10));
  fs::remove_all(folder);
  return 0;
}
