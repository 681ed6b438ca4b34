// A workspace folder for one test, a clock the test moves, and helpers to
// fill the workspace the way the page stores projects.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kv_store.h"
#include "page_keys.h"
#include "project_layout.h"
#include "rotation.h"

namespace backup_test {

namespace fs = std::filesystem;
using tessaryn::backups::TimePoint;

// The process id and test name keep tests that run in parallel apart. The name comes from the
// running test, so a Folder can only be built inside one. Declare it before the stores and
// services that use it: it is then destroyed last, after they have closed their files.
struct Folder {
  fs::path root;
  Folder() {
    root = fs::temp_directory_path() / ("tessaryn-backup-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left.
    fs::remove_all(root);
    fs::create_directories(root / "tessaryn");
  }
  ~Folder() { fs::remove_all(root); }
  fs::path workspace() const { return root / "tessaryn" / "workspace.db"; }
  fs::path snapshots() const { return root / "tessaryn" / "sauvegardes"; }
  // Names in the snapshots folder, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    std::error_code ec;
    // With `ec` a missing folder gives an empty list instead of an exception, so tests can ask
    // before any snapshot exists. Subfolders are listed too, by name.
    for (const auto& e : fs::directory_iterator(snapshots(), ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  size_t count(const std::string& extension) const {
    size_t n = 0;
    for (const auto& f : files()) n += f.ends_with(extension);
    return n;
  }
  fs::path objects() const { return snapshots() / "objets"; }
  fs::path aside() const { return snapshots() / "endommagees"; }
  // The chunk files of the object store, and the bytes they take.
  std::vector<fs::path> objectFiles() const {
    std::vector<fs::path> out;
    std::error_code ec;
    if (fs::is_directory(objects(), ec))
      for (const auto& e : fs::recursive_directory_iterator(objects(), ec))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::uintmax_t bytes() const {
    std::uintmax_t total = 0;
    std::error_code ec;
    // Counts everything below the snapshots folder, so chunk files and damaged files set aside are
    // included with the manifests.
    for (const auto& e : fs::recursive_directory_iterator(snapshots(), ec))
      if (e.is_regular_file()) total += e.file_size();
    return total;
  }
  fs::path manifest(const std::string& id) const { return snapshots() / (id + ".sauvegarde"); }
  // Names set aside as damaged, sorted.
  std::vector<std::string> setAside() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(aside(), ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The time sits behind a shared pointer, so copies of the clock and every function from `fn()`
// follow the same value. It is atomic because a service reads it on its own thread while the test
// moves it.
struct FakeClock {
  std::shared_ptr<std::atomic<long long>> seconds = std::make_shared<std::atomic<long long>>(1741953600);  // 2025-03-14 12:00 UTC
  std::function<TimePoint()> fn() const {
    return [s = seconds] { return TimePoint(std::chrono::seconds(s->load())); };
  }
  void advance(std::chrono::seconds by) { *seconds += by.count(); }
};

// Any outcome but `opened` fails the test, yet the store is still returned and may be null, since
// EXPECT does not stop the caller.
inline std::unique_ptr<tessaryn::store::KvStore> openStore(const fs::path& path) {
  tessaryn::store::Opening opening;
  auto store = tessaryn::store::KvStore::open(path, opening);
  EXPECT_EQ(opening.kind, tessaryn::store::Opening::Kind::opened) << opening.reason;
  return store;
}

// A project's card list as a project file holds it: rich text and versions,
// with the word count the page stores with each card.
inline std::string cards(const std::string& title, int count, int wordsEach) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    std::string text;
    for (int w = 0; w < wordsEach; ++w) text += (w % 10 == 9 ? "</div><div>mot" : w ? " mot" : "<div>mot");
    text += "</div>";
    if (i) out += ",";
    out += R"({"id":"c_)" + title + std::to_string(i) + R"(","p":"I","t":")" + title + " « " + std::to_string(i) +
           R"( »","r":"","s":"[ÉCRIT]","x":"","full":")" + text + R"(","w":)" + std::to_string(wordsEach) +
           R"(,"hist":[{"ts":1,"full":"avant"}]})";
  }
  return out + "]";
}

// Stores a card list as the page stores a project: its order, cards and versions.
inline tessaryn::store::Status setProject(tessaryn::store::KvStore& store, const std::string& file,
                                          const std::string& value) {
  auto layout = tessaryn::store::layoutOf(file, value);
  if (!layout) return tessaryn::Error{tessaryn::ErrorCode::unknown, "not a card list"};
  return store.apply(layout->ops);
}

// The project file's JSON the store gives back for `value` (no word counts).
inline std::string asRead(const std::string& file, const std::string& value) {
  return tessaryn::store::layoutOf(file, value)->expected;
}

inline tessaryn::store::Status removeProject(tessaryn::store::KvStore& store, const std::string& file) {
  return store.remove(tessaryn::keys::orderKey(file));
}

inline void storeProjects(tessaryn::store::KvStore& store, const std::map<std::string, std::string>& projects) {
  std::string index = "[";
  for (const auto& [file, value] : projects) {
    if (index.size() > 1) index += ",";
    index += R"({"name":"Projet )" + file + R"(","file":")" + file + R"(","type":"roman"})";
    ASSERT_TRUE(setProject(store, file, value));
  }
  ASSERT_TRUE(store.set("qelm:idx", index + "]"));
}

}  // namespace backup_test
