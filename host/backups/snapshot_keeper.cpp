#include "snapshot_keeper.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "errno_error.h"
#include "file_bytes.h"
#include "kv_store.h"
#include "page_keys.h"
#include "set_aside.h"
#include "snapshot_copy.h"
#include "snapshot_name.h"

namespace tessaryn::backups {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kFolder = "sauvegardes";
constexpr const char* kObjects = "objets";
constexpr const char* kAside = "endommagees";
constexpr const char* kExtension = ".sauvegarde";
constexpr const char* kPartSuffix = ".part";
// Whole copies written by earlier versions, and their descriptions.
constexpr const char* kLegacyExtension = ".db";
constexpr const char* kLegacyDescription = ".json";
constexpr size_t kAlwaysKept = 3;  // the newest snapshots, kept even when the disk runs short
// Which workspace state the newest snapshot holds: its change counter then.
constexpr const char* kHeldState = "dernier-etat.json";

const Error kDamagedError{ErrorCode::snapshotDamaged};

bool newerFirst(const Snapshot& a, const Snapshot& b) { return a.at > b.at; }

Snapshot summaryOf(const std::string& id, const Manifest& m) {
  std::uintmax_t bytes = 0;
  for (const auto& v : m.values) bytes += v.bytes;
  return {id, m.at, m.reason, m.hash, bytes, m.projects, false};
}

// The fingerprint recorded by an earlier version beside its whole copy.
std::optional<std::pair<std::string, std::string>> legacyDescription(const fs::path& file) {
  auto text = readWholeFile(file);
  if (!text) return std::nullopt;
  json j = json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("hash") || !j["hash"].is_string()) return std::nullopt;
  return std::pair{j["hash"].get<std::string>(), j.value("reason", std::string())};
}

}  // namespace

SnapshotKeeper::SnapshotKeeper(fs::path workspace, KeeperOptions options)
    : workspace_(std::move(workspace)),
      folder_(workspace_.parent_path() / kFolder),
      options_(std::move(options)),
      objects_(folder_ / kObjects) {}

SnapshotKeeper::~SnapshotKeeper() = default;

fs::path SnapshotKeeper::manifestFile(const std::string& id) const { return folder_ / (id + kExtension); }
fs::path SnapshotKeeper::asideFolder() const { return folder_ / kAside; }

void SnapshotKeeper::tell(Notice notice) { notices_.push_back(notice); }

std::vector<Notice> SnapshotKeeper::takeNotices() { return std::exchange(notices_, {}); }

std::vector<Snapshot> SnapshotKeeper::listing() const {
  std::vector<Snapshot> all = snapshots_;
  all.insert(all.end(), damaged_.begin(), damaged_.end());
  std::stable_sort(all.begin(), all.end(), newerFirst);
  return all;
}

std::uintmax_t SnapshotKeeper::freeSpace() const {
  if (options_.freeSpace) return options_.freeSpace(folder_);
  std::error_code ec;
  auto space = fs::space(folder_, ec);
  return ec ? UINTMAX_MAX : space.available;
}

// Each chunk present with the size recorded for it; `sizes` saves looking
// twice at a chunk several snapshots share.
bool SnapshotKeeper::objectsPresent(const Manifest& manifest, SizeCache& sizes) const {
  for (const auto& value : manifest.values)
    for (const auto& chunk : value.chunks) {
      auto [it, fresh] = sizes.try_emplace(chunk.digest);
      if (fresh) it->second = objects_.storedSize(chunk.digest);
      if (it->second != chunk.stored) return false;
    }
  return true;
}

std::optional<Snapshot> SnapshotKeeper::loadManifest(const std::string& id, Error& why) {
  std::error_code ec;
  auto file = manifestFile(id);
  auto written = fs::last_write_time(file, ec);
  auto size = fs::file_size(file, ec);
  auto text = readWholeFile(file);
  if (!text || ec) {
    why = Error{ErrorCode::snapshotUnreadable};
    return std::nullopt;
  }
  auto manifest = decodeManifest(*text, why);
  if (!manifest) return std::nullopt;
  auto held = std::make_shared<const Manifest>(std::move(*manifest));
  held_[id] = {held, written, size};
  return summaryOf(id, *held);
}

void SnapshotKeeper::keep(const std::string& id, const std::shared_ptr<const Manifest>& manifest) {
  std::error_code ec;
  auto file = manifestFile(id);
  held_[id] = {manifest, fs::last_write_time(file, ec), fs::file_size(file, ec)};
  snapshots_.push_back(summaryOf(id, *manifest));
  std::stable_sort(snapshots_.begin(), snapshots_.end(), newerFirst);
}

// The description goes aside, and with it the chance of being restored; the
// chunks it names stay for whoever wants to look at it.
void SnapshotKeeper::setAside(const std::string& id) {
  Snapshot listed{id, timeOfId(id).value_or(TimePoint{}), "", "", 0, {}, true};
  if (auto it = held_.find(id); it != held_.end()) {
    for (const auto& value : it->second.manifest->values)
      for (const auto& chunk : value.chunks) asideChunks_.insert(chunk.digest);
    listed = summaryOf(id, *it->second.manifest);
    listed.damaged = true;
    held_.erase(it);
  }
  std::error_code ec;
  if (fs::exists(manifestFile(id), ec)) moveAside(manifestFile(id), asideFolder(), id + kExtension);
  std::erase_if(snapshots_, [&](const Snapshot& s) { return s.id == id; });
  std::erase_if(damaged_, [&](const Snapshot& s) { return s.id == id; });
  damaged_.push_back(std::move(listed));
  std::stable_sort(damaged_.begin(), damaged_.end(), newerFirst);
  tell(Notice::SnapshotDamaged);
}

// A chunk that does not hold what its name says: set aside, and every
// snapshot naming it with it. A later snapshot holding that chunk writes it again.
void SnapshotKeeper::objectDamaged(const Digest& digest) {
  objects_.setAside(digest, asideFolder());
  verified_.erase(digest);
  std::vector<std::string> naming;
  for (const auto& [id, held] : held_)
    for (const auto& value : held.manifest->values)
      if (std::any_of(value.chunks.begin(), value.chunks.end(), [&](const ChunkRef& c) { return c.digest == digest; })) {
        naming.push_back(id);
        break;
      }
  for (const auto& id : naming) setAside(id);
}

void SnapshotKeeper::remove(const std::string& id) {
  std::error_code ec;
  fs::remove(manifestFile(id), ec);
  held_.erase(id);
  std::erase_if(snapshots_, [&](const Snapshot& s) { return s.id == id; });
}

void SnapshotKeeper::sweep() {
  std::set<Digest> used = asideChunks_;
  used.insert(storing_.begin(), storing_.end());
  for (const auto& [id, held] : held_)
    for (const auto& value : held.manifest->values)
      for (const auto& chunk : value.chunks) used.insert(chunk.digest);
  objects_.sweep(used);
}

// Descriptions set aside earlier, listed as damaged; the chunks those that
// can still be read name are kept.
void SnapshotKeeper::loadAside() {
  std::error_code ec;
  if (!fs::is_directory(asideFolder(), ec)) return;
  for (const auto& entry : fs::directory_iterator(asideFolder(), ec)) {
    auto name = entry.path().filename().string();
    bool manifest = name.ends_with(kExtension);
    if (!manifest && !name.ends_with(kLegacyExtension)) continue;
    auto id = name.substr(0, name.find('.'));
    auto at = timeOfId(id);
    if (!at) continue;
    Snapshot listed{id, *at, "", "", 0, {}, true};
    if (manifest) {
      Error why;
      auto text = readWholeFile(entry.path());
      if (auto m = text ? decodeManifest(*text, why) : std::nullopt) {
        listed = summaryOf(id, *m);
        listed.damaged = true;
        for (const auto& value : m->values)
          for (const auto& chunk : value.chunks) asideChunks_.insert(chunk.digest);
      }
    }
    damaged_.push_back(std::move(listed));
  }
}

void SnapshotKeeper::load(const std::function<bool()>& cancelled) {
  snapshots_.clear();
  damaged_.clear();
  held_.clear();
  asideChunks_.clear();
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) return;
  loadAside();
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder_, ec))
    if (entry.is_regular_file(ec)) files.push_back(entry.path());
  std::vector<std::string> legacy;
  for (const auto& path : files) {
    auto name = path.filename().string();
    if (name.ends_with(kPartSuffix)) {
      fs::remove(path, ec);  // a write cut short
      continue;
    }
    auto id = path.stem().string();
    if (!timeOfId(id)) continue;  // not ours: left alone
    auto extension = path.extension().string();
    if (extension == kExtension) {
      Error why;
      auto snapshot = loadManifest(id, why);
      if (!snapshot) {
        setAside(id);
        continue;
      }
      snapshots_.push_back(std::move(*snapshot));
    } else if (extension == kLegacyExtension) {
      legacy.push_back(id);
    } else if (extension == kLegacyDescription && !fs::exists(folder_ / (id + kLegacyExtension), ec)) {
      fs::remove(path, ec);  // a description whose copy is gone
    }
  }
  SizeCache sizes;
  std::vector<std::string> missing;
  for (const auto& [id, held] : held_)
    if (!objectsPresent(*held.manifest, sizes)) missing.push_back(id);
  for (const auto& id : missing) setAside(id);  // a chunk gone or cut
  std::sort(legacy.begin(), legacy.end(), std::greater<>());  // the newest first, should closing cut it short
  for (const auto& id : legacy) {
    if (cancelled && cancelled()) break;
    convertLegacy(id);
  }
  std::stable_sort(snapshots_.begin(), snapshots_.end(), newerFirst);
  std::stable_sort(damaged_.begin(), damaged_.end(), newerFirst);
  rotate();
  sweep();
}

// A whole copy from an earlier version: read through the store, checked
// against the fingerprint beside it, stored as a description and chunks,
// read back and checked, and only then removed. A copy that fails is set aside.
void SnapshotKeeper::convertLegacy(const std::string& id) {
  const fs::path db = folder_ / (id + kLegacyExtension);
  const fs::path description = folder_ / (id + kLegacyDescription);
  std::error_code ec;
  auto recorded = legacyDescription(description);
  Error error;
  std::optional<std::map<std::string, std::string>> values;
  if (quickCheck(db))
    if (auto store = store::KvStore::openForReading(db)) values = store.value()->all();
  std::string hash = values ? contentHash(*values) : "";
  if (!values || (recorded && recorded->first != hash)) {
    moveAside(db, asideFolder(), id + kLegacyExtension);
    if (fs::exists(description, ec)) moveAside(description, asideFolder(), id + kLegacyDescription);
    damaged_.push_back({id, timeOfId(id).value_or(TimePoint{}), recorded ? recorded->second : "", "", 0, {}, true});
    tell(Notice::SnapshotDamaged);
    return;
  }
  if (!held_.count(id)) {  // else converted already, the copy not yet removed
    Manifest manifest{timeOfId(id).value_or(TimePoint{}), recorded ? recorded->second : "", hash,
                      projectsOf(*values), {}};
    if (storeValues(*values, manifest, {}, error) != Stored::ok || !writeManifest(id, manifest, error)) {
      sweep();
      return;  // tried again at the next start
    }
    keep(id, std::make_shared<const Manifest>(std::move(manifest)));
  }
  auto back = readAll(id);
  if (!back || contentHash(back.value()) != hash) return;  // set aside by readAll when damaged; the copy stays
  fs::remove(db, ec);
  fs::remove(description, ec);
}

SnapshotKeeper::Stored SnapshotKeeper::storeValues(const std::map<std::string, std::string>& values,
                                                   Manifest& manifest, const std::function<bool()>& cancelled,
                                                   Error& error) {
  // Each distinct chunk once, whatever number of values or places hold it.
  std::map<Digest, std::string_view> chunks;
  manifest.values.clear();
  for (const auto& [key, value] : values) {
    ValueRef ref{key, value.size(), {}};
    for (auto piece : cutByContent(value, options_.chunks)) {
      auto digest = sha256(piece);
      chunks.emplace(digest, piece);
      ref.chunks.push_back({digest, static_cast<std::uint32_t>(piece.size()), 0});
    }
    manifest.values.push_back(std::move(ref));
  }
  // Room made for them never sweeps away a chunk they share with an older snapshot.
  for (const auto& [digest, piece] : chunks) storing_.insert(digest);
  struct Done {
    std::set<Digest>& set;
    ~Done() { set.clear(); }
  } done{storing_};
  // What the store already holds is read back once a session before it is
  // relied on. A chunk that does not hold its bytes is set aside and written
  // again from the workspace: its name is the digest of those very bytes, so
  // every snapshot naming it holds again what it recorded.
  std::map<Digest, std::uint32_t> stored;
  std::uintmax_t lacking = 0;
  for (const auto& [digest, piece] : chunks) {
    if (cancelled && cancelled()) return Stored::cancelled;
    auto size = objects_.storedSize(digest);
    if (size && !verified_.count(digest)) {
      auto found = objects_.holds(digest, piece);
      if (found == ObjectStore::Found::damaged) objects_.setAside(digest, asideFolder());
      if (found != ObjectStore::Found::ok) size.reset();
      else verified_.insert(digest);
    }
    if (size)
      stored[digest] = static_cast<std::uint32_t>(*size);
    else
      lacking += piece.size();
  }
  if (!makeRoom(lacking)) {
    error = Error{ErrorCode::snapshotNoSpace};
    return Stored::noSpace;
  }
  for (const auto& [digest, piece] : chunks) {
    if (stored.count(digest)) continue;
    if (cancelled && cancelled()) return Stored::cancelled;
    auto size = objects_.put(digest, piece, error);
    if (!size) return Stored::failed;
    stored[digest] = *size;
    verified_.insert(digest);
  }
  if (!objects_.sync(error)) return Stored::failed;
  for (auto& value : manifest.values)
    for (auto& chunk : value.chunks) chunk.stored = stored[chunk.digest];
  return Stored::ok;
}

// Written aside, flushed, read back and checked, then renamed into place.
bool SnapshotKeeper::writeManifest(const std::string& id, const Manifest& manifest, Error& error) {
  auto target = manifestFile(id);
  auto part = target;
  part += kPartSuffix;
  std::error_code ec;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << encodeManifest(manifest);
    if (!out) {
      fs::remove(part, ec);
      error = Error{ErrorCode::snapshotCannotBeWritten};
      return false;
    }
  }
  if (!flushToDisk(part)) {
    fs::remove(part, ec);
    error = Error{ErrorCode::snapshotCannotBeWrittenToDisk};
    return false;
  }
  if (options_.afterWrite) options_.afterWrite(part);
  Error why;
  auto text = readWholeFile(part);
  auto back = text ? decodeManifest(*text, why) : std::nullopt;
  SizeCache sizes;
  if (!back || back->hash != manifest.hash || back->values != manifest.values || !objectsPresent(*back, sizes)) {
    fs::remove(part, ec);
    tell(Notice::SnapshotDamaged);
    Error found = why.code == ErrorCode::notSet ? Error{ErrorCode::snapshotChunkMissing} : why;
    error = Error{ErrorCode::snapshotReadBackDamaged}.because(found);
    return false;
  }
  fs::rename(part, target, ec);
  if (ec) {
    fs::remove(part, ec);
    tell(Notice::SnapshotFailed);
    error = Error{ErrorCode::snapshotCannotBeFiled}.because(errnoError(ec.value()));
    return false;
  }
  flushToDisk(folder_);
  return true;
}

std::string SnapshotKeeper::freeId(TimePoint at) const {
  std::error_code ec;
  std::string id = snapshotId(at);
  auto taken = [&](const std::string& candidate) {
    return held_.count(candidate) || fs::exists(manifestFile(candidate), ec) ||
           fs::exists(folder_ / (candidate + kLegacyExtension), ec);
  };
  for (int n = 2; taken(id); ++n) id = snapshotId(at, n);
  return id;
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

// Removes the oldest snapshots beyond the newest few, with the chunks only
// they held, while the disk is short of room for `bytes` more; false when it
// still is.
bool SnapshotKeeper::makeRoom(std::uintmax_t bytes) {
  const std::uintmax_t needed = bytes + options_.spareBytes;
  bool freed = false;
  while (freeSpace() < needed && snapshots_.size() > kAlwaysKept) {
    remove(snapshots_.back().id);  // newest first: the last is the oldest
    sweep();
    freed = true;
  }
  if (freed) tell(Notice::SpaceFreed);
  return freeSpace() >= needed;
}

TakeResult SnapshotKeeper::take(const std::string& reason, const std::function<bool()>& cancelled) {
  Error error;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (!source_ || !source_->ok()) source_ = std::make_unique<SourceConnection>(workspace_);
  if (cancelled && cancelled()) return Error{ErrorCode::snapshotCancelled};
  if (options_.beforeRead) options_.beforeRead();
  auto state = readWorkspace(*source_, error);
  if (!state) {
    tell(Notice::SnapshotFailed);
    return error;
  }
  const TimePoint at = options_.clock();
  Manifest manifest{at, reason, contentHash(state->values), projectsOf(state->values), {}};
  if (auto stored = storeValues(state->values, manifest, cancelled, error); stored != Stored::ok) {
    sweep();  // what was written for it goes
    if (stored == Stored::cancelled) return Error{ErrorCode::snapshotCancelled};
    tell(stored == Stored::noSpace ? Notice::NoSpace : Notice::SnapshotFailed);
    return error;
  }
  const long long version = state->dataVersion;
  const auto stamp = state->stamp;
  state.reset();  // the values are in the store now: their memory goes back
  // One copy of each content. The newest snapshot is never rotated away, so
  // a copy of its content is not needed; an older one goes in favour of the
  // new. The newest is compared with only when it names the very chunks just
  // checked.
  if (!snapshots_.empty() && snapshots_.front().hash == manifest.hash &&
      held_.at(snapshots_.front().id).manifest->values == manifest.values) {
    copiedVersion_ = version;
    rememberCopied(stamp, snapshots_.front());
    return snapshots_.front();
  }
  std::string id = freeId(at);
  if (!writeManifest(id, manifest, error)) {
    sweep();
    return error;
  }
  copiedVersion_ = version;
  std::vector<std::string> same;
  for (const auto& s : snapshots_)
    if (s.hash == manifest.hash) same.push_back(s.id);
  for (const auto& old : same) remove(old);
  keep(id, std::make_shared<const Manifest>(std::move(manifest)));
  rotate();
  sweep();
  const Snapshot& taken = *std::find_if(snapshots_.begin(), snapshots_.end(), [&](const Snapshot& s) { return s.id == id; });
  rememberCopied(stamp, taken);
  return taken;
}

// Also on disk, for the next session's start: a file lost or out of date
// only means one more snapshot is taken.
void SnapshotKeeper::rememberCopied(const std::optional<ChangeStamp>& stamp, const Snapshot& snapshot) {
  copiedStamp_ = stamp;
  copiedId_ = snapshot.id;
  std::error_code ec;
  const fs::path file = folder_ / kHeldState;
  if (!stamp) {
    fs::remove(file, ec);
    return;
  }
  json held = {{"workspace", stamp->workspace}, {"change", stamp->n}, {"snapshot", snapshot.id}, {"hash", snapshot.hash}};
  fs::path part = file;
  part += kPartSuffix;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << held.dump();
    if (!out) {
      fs::remove(part, ec);
      fs::remove(file, ec);
      return;
    }
  }
  fs::rename(part, file, ec);
  if (ec) fs::remove(part, ec);
}

bool SnapshotKeeper::holdsWorkspace() {
  if (snapshots_.empty()) return false;
  auto text = readWholeFile(folder_ / kHeldState);
  if (!text) return false;
  json held = json::parse(*text, nullptr, false);
  auto text_of = [&](const char* name) {
    auto it = held.is_object() ? held.find(name) : held.end();
    return it != held.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto change = held.is_object() ? held.find("change") : held.end();
  if (change == held.end() || !change->is_number_integer()) return false;
  const Snapshot& newest = snapshots_.front();
  if (text_of("snapshot") != newest.id || text_of("hash") != newest.hash) return false;
  if (!source_ || !source_->ok()) source_ = std::make_unique<SourceConnection>(workspace_);
  auto now = source_->changeStamp();
  if (!now || now->workspace != text_of("workspace") || now->n != change->get<long long>()) return false;
  copiedStamp_ = now;
  copiedId_ = newest.id;
  copiedVersion_ = source_->dataVersion();
  return true;
}

bool SnapshotKeeper::heldStateLost() const {
  return !copiedId_.empty() &&
         std::none_of(snapshots_.begin(), snapshots_.end(), [&](const Snapshot& s) { return s.id == copiedId_; });
}

bool SnapshotKeeper::changedSinceSnapshot() {
  if (!source_ || !source_->ok()) source_ = std::make_unique<SourceConnection>(workspace_);
  if (!source_->ok()) return false;
  if (copiedStamp_) {
    // The snapshot holding that state may have been set aside since.
    return heldStateLost() || source_->changeStamp() != copiedStamp_;
  }
  return copiedVersion_ < 0 || source_->dataVersion() != copiedVersion_;
}

Result<std::map<std::string, std::string>> SnapshotKeeper::readAll(const std::string& id) {
  auto it = held_.find(id);
  if (it == held_.end()) {
    bool damaged = std::any_of(damaged_.begin(), damaged_.end(), [&](const Snapshot& s) { return s.id == id; });
    return damaged ? kDamagedError : Error{ErrorCode::snapshotGone};
  }
  auto manifest = it->second.manifest;  // held: setting aside drops the entry
  std::map<std::string, std::string> values;
  std::string chunk;
  for (const auto& value : manifest->values) {
    std::string text;
    text.reserve(value.bytes);
    for (const auto& ref : value.chunks) {
      auto found = objects_.get(ref.digest, ref.raw, ref.stored, chunk);
      if (found == ObjectStore::Found::damaged) objectDamaged(ref.digest);
      if (found == ObjectStore::Found::missing) recheck();  // sets aside every snapshot naming it
      if (found != ObjectStore::Found::ok) return kDamagedError;
      verified_.insert(ref.digest);
      text += chunk;
    }
    values.emplace(value.key, std::move(text));
  }
  if (contentHash(values) != manifest->hash) {
    setAside(id);
    return kDamagedError;
  }
  return values;
}

Result<ProjectCopy> SnapshotKeeper::readProject(const std::string& id, const std::string& file) {
  auto it = std::find_if(snapshots_.begin(), snapshots_.end(), [&](const Snapshot& s) { return s.id == id; });
  if (it == snapshots_.end()) {
    bool damaged = std::any_of(damaged_.begin(), damaged_.end(), [&](const Snapshot& s) { return s.id == id; });
    return damaged ? kDamagedError : Error{ErrorCode::snapshotGone};
  }
  const Snapshot snapshot = *it;
  auto project = std::find_if(snapshot.projects.begin(), snapshot.projects.end(),
                              [&](const ProjectSummary& p) { return p.file == file; });
  if (project == snapshot.projects.end()) {
    return Error{ErrorCode::snapshotProjectMissing};
  }
  // The whole snapshot is read and checked before anything is handed out.
  auto read = readAll(id);
  if (!read) return read.error();
  auto& values = read.value();
  auto cards = projectJson(values, file);
  if (!cards) return Error{ErrorCode::snapshotProjectMissing};
  auto held = [&](std::string key) -> std::optional<std::string> {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return std::move(found->second);
  };
  return ProjectCopy{snapshot, *project, std::move(*cards), held(keys::notesKey(file)),
                     held(std::string(keys::kGoalsPrefix).append(file)), held(std::string(keys::kDaysPrefix).append(file))};
}

bool SnapshotKeeper::recheck() {
  std::vector<std::string> failing;
  SizeCache sizes;
  std::error_code ec;
  for (const auto& [id, held] : held_) {
    auto file = manifestFile(id);
    auto written = fs::last_write_time(file, ec);
    auto size = ec ? 0 : fs::file_size(file, ec);
    if (ec) {
      failing.push_back(id);  // gone
      continue;
    }
    if (written != held.written || size != held.size) {
      // Changed on disk since it was written: read again.
      Error why;
      auto text = readWholeFile(file);
      auto m = text ? decodeManifest(*text, why) : std::nullopt;
      if (!m || m->hash != held.manifest->hash || m->values != held.manifest->values) {
        failing.push_back(id);
        continue;
      }
    }
    if (!objectsPresent(*held.manifest, sizes)) failing.push_back(id);
  }
  for (const auto& id : failing) setAside(id);
  return !failing.empty();
}

void SnapshotKeeper::startFullCheck() {
  std::map<Digest, ChunkRef> all;
  for (const auto& [id, held] : held_)
    for (const auto& value : held.manifest->values)
      for (const auto& chunk : value.chunks)
        if (!verified_.count(chunk.digest)) all.emplace(chunk.digest, chunk);
  toVerify_.clear();
  for (const auto& [digest, chunk] : all) toVerify_.push_back(chunk);
}

bool SnapshotKeeper::verifyStep(std::uintmax_t budget) {
  std::uintmax_t read = 0;
  std::string chunk;
  while (!toVerify_.empty() && read < budget) {
    ChunkRef ref = toVerify_.back();
    toVerify_.pop_back();
    if (verified_.count(ref.digest)) continue;
    read += ref.stored;
    auto found = objects_.get(ref.digest, ref.raw, ref.stored, chunk);
    if (found == ObjectStore::Found::ok) {
      verified_.insert(ref.digest);
    } else if (found == ObjectStore::Found::damaged) {
      objectDamaged(ref.digest);
    } else {
      recheck();  // gone: every snapshot naming it is set aside
    }
  }
  return !toVerify_.empty();
}

}  // namespace tessaryn::backups
