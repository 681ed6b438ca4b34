#include "snapshot_keeper.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "kv_store.h"
#include "snapshot_copy.h"
#include "snapshot_name.h"

namespace tessaryn::backups {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kFolder = "sauvegardes";
constexpr const char* kPartSuffix = ".part";
constexpr size_t kAlwaysKept = 3;  // the newest snapshots, kept even when the disk runs short
constexpr const char* kNotesPrefix = "qelm:notes2:";

json toJson(const Snapshot& s) {
  json projects = json::array();
  for (const auto& p : s.projects)
    projects.push_back({{"file", p.file},
                        {"name", p.name},
                        {"type", p.type},
                        {"cards", p.cards},
                        {"words", p.words},
                        {"indexed", p.indexed}});
  return {{"at", millisSinceEpoch(s.at)}, {"reason", s.reason}, {"hash", s.hash}, {"bytes", s.bytes},
          {"projects", std::move(projects)}};
}

bool fromJson(const json& j, Snapshot& s) {
  if (!j.is_object() || !j.contains("hash") || !j["hash"].is_string() || !j.contains("projects") ||
      !j["projects"].is_array())
    return false;
  s.reason = j.value("reason", "");
  s.hash = j["hash"].get<std::string>();
  s.projects.clear();
  for (const auto& p : j["projects"]) {
    if (!p.is_object()) return false;
    s.projects.push_back({p.value("file", ""), p.value("name", ""), p.value("type", ""), p.value("cards", size_t{0}),
                          p.value("words", size_t{0}), p.value("indexed", true)});
  }
  return true;
}

std::optional<std::map<std::string, std::string>> valuesOf(const fs::path& file, std::string& error) {
  auto db = store::KvStore::openForReading(file, error);
  if (!db) return std::nullopt;
  return db->all();
}

}  // namespace

SnapshotKeeper::SnapshotKeeper(fs::path workspace, KeeperOptions options)
    : workspace_(std::move(workspace)), folder_(workspace_.parent_path() / kFolder), options_(std::move(options)) {}

SnapshotKeeper::~SnapshotKeeper() = default;

fs::path SnapshotKeeper::dbFile(const std::string& id) const { return folder_ / (id + ".db"); }
fs::path SnapshotKeeper::descriptionFile(const std::string& id) const { return folder_ / (id + ".json"); }

void SnapshotKeeper::tell(Notice notice) { notices_.push_back(notice); }

std::vector<Notice> SnapshotKeeper::takeNotices() { return std::exchange(notices_, {}); }

std::uintmax_t SnapshotKeeper::freeSpace() const {
  if (options_.freeSpace) return options_.freeSpace(folder_);
  std::error_code ec;
  auto space = fs::space(folder_, ec);
  return ec ? UINTMAX_MAX : space.available;
}

// Reads the snapshot's values through the store and sums them up; false
// when the file cannot be read as a workspace.
bool SnapshotKeeper::describe(const fs::path& file, Snapshot& snapshot) {
  std::string error;
  auto values = valuesOf(file, error);
  if (!values) return false;
  snapshot.hash = contentHash(*values);
  snapshot.projects = projectsOf(*values);
  std::error_code ec;
  snapshot.bytes = fs::file_size(file, ec);
  return true;
}

void SnapshotKeeper::writeDescription(const Snapshot& snapshot) {
  auto target = descriptionFile(snapshot.id);
  auto temporary = target;
  temporary += kPartSuffix;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << toJson(snapshot).dump(-1, ' ', false, json::error_handler_t::replace);
    if (!out) return;  // made again from the snapshot at the next start
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
}

void SnapshotKeeper::remove(const std::string& id) {
  std::error_code ec;
  fs::remove(dbFile(id), ec);
  fs::remove(descriptionFile(id), ec);
  std::erase_if(snapshots_, [&](const Snapshot& s) { return s.id == id; });
}

void SnapshotKeeper::load() {
  snapshots_.clear();
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) return;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) files.push_back(entry.path());
  for (const auto& path : files) {
    auto name = path.filename().string();
    if (name.ends_with(kPartSuffix)) {
      fs::remove(path, ec);  // a copy cut short
      continue;
    }
    if (path.extension() != ".db" && path.extension() != ".json") continue;
    auto id = path.stem().string();
    auto at = timeOfId(id);
    if (!at) continue;  // not ours: left alone
    if (path.extension() == ".json") {
      if (!fs::exists(dbFile(id), ec)) fs::remove(path, ec);
      continue;
    }
    Snapshot snapshot{id, *at, "", "", 0, {}};
    bool known = false;
    if (std::ifstream in(descriptionFile(id), std::ios::binary); in) {
      json j = json::parse(in, nullptr, false);
      known = !j.is_discarded() && fromJson(j, snapshot);
      snapshot.bytes = fs::file_size(path, ec);
    }
    if (!known) {
      // Taken, but not described before the app stopped: it is checked again.
      std::string verdict;
      if (!quickCheck(path, verdict) || !describe(path, snapshot)) {
        fs::remove(path, ec);
        fs::remove(descriptionFile(id), ec);
        tell(Notice::SnapshotDamaged);
        continue;
      }
      writeDescription(snapshot);
    }
    snapshots_.push_back(std::move(snapshot));
  }
  std::sort(snapshots_.begin(), snapshots_.end(), [](const Snapshot& a, const Snapshot& b) { return a.at > b.at; });
  rotate();
}

void SnapshotKeeper::rotate() {
  std::vector<TimePoint> stamps;
  for (const auto& s : snapshots_) stamps.push_back(s.at);
  auto kept = keptSnapshots(stamps, options_.clock(), options_.retention);
  std::vector<std::string> gone;
  for (size_t i = 0; i < snapshots_.size(); ++i)
    if (!kept[i]) gone.push_back(snapshots_[i].id);
  for (const auto& id : gone) remove(id);
}

// Removes the oldest snapshots beyond the newest few while the disk is short
// of room for one more; false when it still is.
bool SnapshotKeeper::makeRoom() {
  std::error_code ec;
  std::uintmax_t needed = fs::file_size(workspace_, ec);
  if (ec) needed = 0;
  auto wal = workspace_;
  wal += "-wal";
  if (auto w = fs::file_size(wal, ec); !ec) needed += w;
  needed += options_.spareBytes;
  bool freed = false;
  while (freeSpace() < needed && snapshots_.size() > kAlwaysKept) {
    remove(snapshots_.back().id);  // newest first: the last is the oldest
    freed = true;
  }
  if (freed) tell(Notice::SpaceFreed);
  return freeSpace() >= needed;
}

TakeResult SnapshotKeeper::take(const std::string& reason, const std::function<bool()>& cancelled) {
  TakeResult result;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (!source_ || !source_->ok()) source_ = std::make_unique<SourceConnection>(workspace_);
  if (!makeRoom()) {
    tell(Notice::NoSpace);
    result.kind = TakeResult::Kind::NoSpace;
    result.error = "il reste trop peu de place sur le disque";
    return result;
  }
  const TimePoint at = options_.clock();
  std::string id = snapshotId(at);
  for (int n = 2; fs::exists(dbFile(id), ec) || fs::exists(descriptionFile(id), ec); ++n) id = snapshotId(at, n);
  fs::path part = dbFile(id);
  part += kPartSuffix;

  CopyOptions copy;
  copy.pagesPerStep = options_.pagesPerStep;
  copy.cancelled = cancelled;
  auto copied = copyWorkspace(*source_, part, copy);
  if (!copied.ok) {
    fs::remove(part, ec);
    result.kind = copied.cancelled ? TakeResult::Kind::Cancelled : TakeResult::Kind::Failed;
    result.error = copied.error;
    if (!copied.cancelled) tell(Notice::SnapshotFailed);
    return result;
  }
  if (options_.afterCopy) options_.afterCopy(part);

  Snapshot snapshot{id, at, reason, "", 0, {}};
  std::string verdict;
  if (!quickCheck(part, verdict) || !describe(part, snapshot)) {
    fs::remove(part, ec);
    tell(Notice::SnapshotDamaged);
    result.error = "la sauvegarde relue est endommagée (" + verdict + ")";
    return result;
  }
  copiedVersion_ = copied.dataVersion;
  result.kind = TakeResult::Kind::Kept;
  // One copy of each content. The newest snapshot is never rotated away, so
  // a copy of its content is not needed; an older one goes in favour of the new.
  if (!snapshots_.empty() && snapshots_.front().hash == snapshot.hash) {
    fs::remove(part, ec);
    result.snapshot = snapshots_.front();
    return result;
  }
  fs::rename(part, dbFile(id), ec);
  if (ec) {
    fs::remove(part, ec);
    tell(Notice::SnapshotFailed);
    result.error = "la sauvegarde ne peut pas être rangée : " + ec.message();
    return result;
  }
  writeDescription(snapshot);
  std::vector<std::string> same;
  for (const auto& s : snapshots_)
    if (s.hash == snapshot.hash) same.push_back(s.id);
  for (const auto& old : same) remove(old);
  snapshots_.insert(snapshots_.begin(), snapshot);
  std::stable_sort(snapshots_.begin(), snapshots_.end(), [](const Snapshot& a, const Snapshot& b) { return a.at > b.at; });
  rotate();
  result.snapshot = std::move(snapshot);
  return result;
}

bool SnapshotKeeper::changedSinceSnapshot() {
  if (!source_ || !source_->ok()) source_ = std::make_unique<SourceConnection>(workspace_);
  if (!source_->ok()) return false;
  return copiedVersion_ < 0 || source_->dataVersion() != copiedVersion_;
}

std::optional<ProjectCopy> SnapshotKeeper::readProject(const std::string& id, const std::string& file,
                                                       std::string& error) {
  auto it = std::find_if(snapshots_.begin(), snapshots_.end(), [&](const Snapshot& s) { return s.id == id; });
  if (it == snapshots_.end()) {
    error = "cette sauvegarde n'existe plus";
    return std::nullopt;
  }
  auto project = std::find_if(it->projects.begin(), it->projects.end(),
                              [&](const ProjectSummary& p) { return p.file == file; });
  if (project == it->projects.end()) {
    error = "ce projet n'est pas dans cette sauvegarde";
    return std::nullopt;
  }
  std::string why;
  auto db = store::KvStore::openForReading(dbFile(id), why);
  if (!db) {
    error = "cette sauvegarde est illisible (" + why + ")";
    return std::nullopt;
  }
  auto value = db->get(cardsKey(file));
  if (!value) {
    error = "ce projet n'est pas dans cette sauvegarde";
    return std::nullopt;
  }
  return ProjectCopy{*it, *project, std::move(*value), db->get(kNotesPrefix + file)};
}

}  // namespace tessaryn::backups
