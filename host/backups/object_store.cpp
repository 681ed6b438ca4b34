/*
 * Stores chunks as files named by their digest, one tag byte ahead of the deflated or plain bytes.
 * put() writes beside the target and renames, noting the path in unsynced_; sync() then flushes
 * those files and their folders. A manifest should be written only after sync() has succeeded.
 * get() and holds() read an object back and tell a missing one from a damaged one. setAside() and
 * sweep() take objects out and drop their paths from unsynced_.
 */
#include "object_store.h"

#include "errno_error.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "file_bytes.h"
#include "set_aside.h"

namespace tessaryn::backups {
namespace {

namespace fs = std::filesystem;

// First byte of an object: how the rest holds the chunk.
constexpr char kDeflated = 'z';
constexpr char kPlain = 'p';
constexpr int kLevel = 6;
constexpr const char* kPartSuffix = ".part";

// The chunk an object's bytes hold, or nothing when they do not decode to
// `rawSize` bytes.
std::optional<std::string> decode(std::string_view stored, size_t rawSize) {
  if (stored.empty()) return std::nullopt;
  std::string_view body = stored.substr(1);
  if (stored[0] == kPlain) {
    if (body.size() != rawSize) return std::nullopt;
    return std::string(body);
  }
  if (stored[0] != kDeflated) return std::nullopt;
  // The buffer has exactly the expected size: a longer result makes uncompress fail, and a shorter
  // one is caught by the length test.
  std::string raw(rawSize, '\0');
  uLongf length = static_cast<uLongf>(rawSize);
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &length, reinterpret_cast<const Bytef*>(body.data()),
                 static_cast<uLong>(body.size())) != Z_OK ||
      length != rawSize)
    return std::nullopt;
  return raw;
}

}  // namespace

fs::path ObjectStore::pathOf(const Digest& digest) const {
  auto hex = toHex(digest);
  return folder_ / hex.substr(0, 2) / hex;
}

std::optional<std::uintmax_t> ObjectStore::storedSize(const Digest& digest) const {
  std::error_code ec;
  auto size = fs::file_size(pathOf(digest), ec);
  if (ec) return std::nullopt;
  return size;
}

// Compression must win to be used: 16384 bytes deflated to 5000 are stored as 5001, while a chunk
// that does not shrink takes 16385 with its tag. The returned size counts the tag, and get()
// compares the file against it.
std::optional<std::uint32_t> ObjectStore::put(const Digest& digest, std::string_view raw, Error& error) {
  std::string stored(1, kDeflated);
  uLongf bound = compressBound(static_cast<uLong>(raw.size()));
  stored.resize(1 + bound);
  if (compress2(reinterpret_cast<Bytef*>(stored.data() + 1), &bound, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), kLevel) == Z_OK &&
      bound < raw.size()) {
    stored.resize(1 + bound);
  } else {
    stored.assign(1, kPlain);
    stored.append(raw);
  }
  auto target = pathOf(digest);
  // The partial file sits in the target's own folder, so the rename stays on one filesystem and
  // swaps the object in whole. A name left behind by an interruption is recognised by sweep().
  auto part = target;
  part += kPartSuffix;
  std::error_code ec;
  // The error is not looked at here: without the folder the stream cannot open, and the write test
  // below reports it.
  fs::create_directories(target.parent_path(), ec);
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(stored.data(), static_cast<std::streamsize>(stored.size()));
    if (!out) {
      fs::remove(part, ec);
      error = Error{ErrorCode::snapshotChunkCannotBeWritten};
      return std::nullopt;
    }
  }
  fs::rename(part, target, ec);
  if (ec) {
    fs::remove(part, ec);
    error = Error{ErrorCode::snapshotChunkCannotBeFiled}.because(errnoError(ec.value()));
    return std::nullopt;
  }
  unsynced_.insert(target);
  return static_cast<std::uint32_t>(stored.size());
}

// One flush per object and per folder, once every object of the snapshot is
// written, before the snapshot that names them is.
bool ObjectStore::sync(Error& error) {
  std::set<fs::path> folders;
  bool ok = true;
  for (const auto& file : unsynced_) {
    // The flush comes before `&& ok` so that one failure does not skip the remaining files.
    ok = flushToDisk(file) && ok;
    folders.insert(file.parent_path());
  }
  // A rename lives in the folder's entries, so flushing the file alone would not make its new name
  // last.
  for (const auto& folder : folders) ok = flushToDisk(folder) && ok;
  unsynced_.clear();
  if (!ok) error = Error{ErrorCode::snapshotCannotBeWrittenToDisk};
  return ok;
}

// The length is compared first, which catches a cut file without decoding it; the digest then
// covers the content. `out` is changed only on ok. A file that cannot be read whole counts as
// missing.
ObjectStore::Found ObjectStore::get(const Digest& digest, std::uint32_t rawSize, std::uint32_t storedSize,
                                    std::string& out) const {
  auto bytes = readWholeFile(pathOf(digest));
  if (!bytes) return Found::missing;
  if (bytes->size() != storedSize) return Found::damaged;
  auto raw = decode(*bytes, rawSize);
  if (!raw || sha256(*raw) != digest) return Found::damaged;
  out = std::move(*raw);
  return Found::ok;
}

ObjectStore::Found ObjectStore::holds(const Digest& digest, std::string_view raw) const {
  auto bytes = readWholeFile(pathOf(digest));
  if (!bytes) return Found::missing;
  auto decoded = decode(*bytes, raw.size());
  return decoded && *decoded == raw ? Found::ok : Found::damaged;
}

bool ObjectStore::setAside(const Digest& digest, const fs::path& aside) {
  // Forgotten before the move, so that a later sync() does not try to flush a path that has gone.
  unsynced_.erase(pathOf(digest));
  return moveAside(pathOf(digest), aside, toHex(digest) + ".morceau").has_value();
}

// `keep` must also name chunks already put for a snapshot whose manifest is not written yet, or
// they are deleted here.
std::uintmax_t ObjectStore::sweep(const std::set<Digest>& keep) {
  std::uintmax_t freed = 0;
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) return 0;
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(folder_, ec))
    if (entry.is_directory(ec) && entry.path().filename().string().size() == 2) folders.push_back(entry.path());
  for (const auto& folder : folders) {
    // Paths are gathered first and deleted after, so the folder does not change while it is being
    // listed.
    std::vector<fs::path> gone;
    bool empty = true;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      auto name = entry.path().filename().string();
      auto digest = digestOfHex(name);
      if (name.ends_with(kPartSuffix) || (digest && !keep.count(*digest)))
        gone.push_back(entry.path());
      else
        empty = false;
    }
    for (const auto& path : gone) {
      auto size = fs::file_size(path, ec);
      if (fs::remove(path, ec)) freed += ec ? 0 : size;
      unsynced_.erase(path);
    }
    // fs::remove does not delete a folder that still has entries, so one where a deletion failed
    // stays in place.
    if (empty) fs::remove(folder, ec);
  }
  if (fs::is_empty(folder_, ec)) fs::remove(folder_, ec);
  return freed;
}

}  // namespace tessaryn::backups
