// Disk used by snapshots, natively: a workspace holding a 25 MB novel of
// 60 cards with 25 versions each, its text letters drawn at random (so that
// compression does not hide what the snapshots share). Prints what the
// first snapshot takes, what 20 cards deleted in a row add (one snapshot
// after each), and what 100 starts with nothing changed add.
//   tessaryn-backup-space [FOLDER]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "kv_store.h"
#include "snapshot_keeper.h"

using namespace tessaryn;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Adds up file lengths, not the blocks the disk allots to them. Opening the walk with an error
// code makes a missing folder count as 0 instead of throwing.
std::uintmax_t folderBytes(const fs::path& folder) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) total += e.file_size(ec);
  return total;
}

double mb(std::uintmax_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// The generator is taken by reference, so successive calls continue one sequence and give
// different texts. The length is tested before a word is added, so the result can pass the
// requested size by up to 26 bytes: a 9-letter word, the 12 characters of a paragraph break and
// the closing tag.
std::string prose(std::mt19937& random, size_t bytes) {
  std::string out = "<div>";
  while (out.size() < bytes) {
    for (int letters = 2 + static_cast<int>(random() % 8); letters > 0; --letters)
      out += static_cast<char>('a' + random() % 26);
    out += random() % 90 ? " " : ".</div><div>";
  }
  return out + "</div>";
}

nlohmann::json novel() {
  std::mt19937 random(42);
  constexpr int kCards = 60, kVersions = 25;
  // 25 MB is 26,214,400 bytes; shared among 60 cards of 26 texts each (25 versions and the current
  // one), 1,560 in all, it gives 16,804 bytes a text.
  const size_t perText = (25u << 20) / (kCards * (kVersions + 1));
  nlohmann::json cards = nlohmann::json::array();
  for (int i = 0; i < kCards; ++i) {
    nlohmann::json hist = nlohmann::json::array();
    for (int v = 0; v < kVersions; ++v)
      hist.push_back({{"ts", 1760000000000LL - v * 3600000LL}, {"full", prose(random, perText)}});
    cards.push_back({{"id", "c_" + std::to_string(i)}, {"p", "I"}, {"t", "Chapitre " + std::to_string(i + 1)},
                     {"r", ""}, {"s", "[ÉCRIT]"}, {"x", ""}, {"full", prose(random, perText)}, {"hist", hist}});
  }
  return cards;
}

// The verdict is only printed: a goal not met leaves the exit code at 0.
void report(const char* label, const std::string& figure, const char* goal, bool met) {
  std::printf("  %-46s %-22s goal %-26s %s\n", label, figure.c_str(), goal, met ? "met" : "NOT met");
}

std::string megabytes(std::uintmax_t bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f MB", mb(bytes));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tessaryn-backup-space";
  // The folder is wiped before the run and again at its end, so one given on the command line must
  // hold nothing worth keeping.
  fs::remove_all(root);
  fs::path workspace = root / "tessaryn" / "workspace.db";
  fs::path folder = root / "tessaryn" / "sauvegardes";
  store::Opening opening;
  auto db = store::KvStore::open(workspace, opening);
  if (!db) return std::fprintf(stderr, "%s\n", tessaryn::logText(opening.reason).c_str()), 1;
  auto cards = novel();
  db->set("qelm:idx", R"([{"name":"Banc","file":"banc.js","type":"roman"}])");
  db->set("qelm:cur", "banc.js");
  db->set("qelm:ovr:banc.js", cards.dump());
  std::printf("workspace: %.1f MB of JSON, %.1f MB on disk\n", mb(cards.dump().size()), mb(fs::file_size(workspace)));

  // Each snapshot a minute after the one before: all within the hours kept whole.
  auto now = std::chrono::system_clock::now();
  backups::KeeperOptions options;
  // Captured by reference: the minute that timed adds to now reaches each keeper built from these
  // options, including those made anew in the last loop.
  options.clock = [&] { return now; };
  auto timed = [&](backups::SnapshotKeeper& keeper, const char* reason) {
    now += std::chrono::minutes(1);
    auto start = Clock::now();
    auto taken = keeper.take(reason);
    // A failed snapshot is reported but still gives its duration, so the run goes on and the
    // figures include it.
    if (!taken) std::fprintf(stderr, "snapshot failed: %s\n", tessaryn::logText(taken.error()).c_str());
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };

  std::vector<double> times;
  backups::SnapshotKeeper keeper(workspace, options);
  keeper.load();
  times.push_back(timed(keeper, "ouverture"));
  const auto first = folderBytes(folder);
  std::printf("first snapshot: %.1f MB on disk, %.0f ms\n", mb(first), times.back());

  times.clear();
  for (int i = 0; i < 20; ++i) {
    // Taking the middle card (index 30 of 60, then 29 of 59) moves the cards after it forward in
    // the value, so unchanged text lands at new offsets.
    cards.erase(cards.begin() + static_cast<std::ptrdiff_t>(cards.size() / 2));
    db->set("qelm:ovr:banc.js", cards.dump());
    times.push_back(timed(keeper, "suppression-carte"));
  }
  const auto deletions = folderBytes(folder) - first;
  std::sort(times.begin(), times.end());
  // With 20 sorted times, index 10 is the upper of the two middle ones.
  std::printf("20 cards deleted, one snapshot after each: median %.0f ms a snapshot\n", times[times.size() / 2]);

  const auto beforeStarts = folderBytes(folder);
  times.clear();
  for (int i = 0; i < 100; ++i) {
    // A fresh keeper on each turn has to learn of the earlier snapshots through load, as after a
    // real start; the database itself stays open.
    backups::SnapshotKeeper restarted(workspace, options);
    restarted.load();
    times.push_back(timed(restarted, "ouverture"));
  }
  const auto starts = folderBytes(folder) - beforeStarts;
  std::sort(times.begin(), times.end());
  std::printf("100 starts, nothing changed: median %.0f ms a start-up snapshot\n", times[times.size() / 2]);

  report("20 deletions in a row add", megabytes(deletions) + " (" + megabytes(deletions / 20) + " each)", "<= 60 MB",
         deletions <= (60u << 20));
  report("100 starts without changes add", megabytes(starts), "<= 1 MB", starts <= (1u << 20));
  fs::remove_all(root);
  return 0;
}
