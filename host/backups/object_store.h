// The chunks of every snapshot, each stored once under its SHA-256
// ("objets/ab/abcd…"), compressed when that makes it smaller. A snapshot
// names the chunks it holds; a chunk no snapshot names any more is swept.
#pragma once

#include "error_code.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "content_chunks.h"

namespace tessaryn::backups {

class ObjectStore {
 public:
  explicit ObjectStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::filesystem::path pathOf(const Digest& digest) const;
  // Bytes the object takes on disk; nothing when it is absent.
  std::optional<std::uintmax_t> storedSize(const Digest& digest) const;

  // Writes the chunk under its digest (replacing whatever was there); its
  // size on disk, or nothing (`error` says why). On disk for good once
  // sync() has returned true.
  std::optional<std::uint32_t> put(const Digest& digest, std::string_view raw, Error& error);
  bool sync(Error& error);

  enum class Found { ok, missing, damaged };
  // The chunk, checked against its digest and its recorded sizes.
  Found get(const Digest& digest, std::uint32_t rawSize, std::uint32_t storedSize, std::string& out) const;
  // Whether the object holds exactly `raw` (cheaper than hashing it again).
  Found holds(const Digest& digest, std::string_view raw) const;

  // Moves an object into `aside` (never deleted); false when it cannot.
  bool setAside(const Digest& digest, const std::filesystem::path& aside);
  // Deletes every object not in `keep`, writes cut short and empty folders;
  // the bytes given back.
  std::uintmax_t sweep(const std::set<Digest>& keep);

 private:
  std::filesystem::path folder_;
  std::set<std::filesystem::path> unsynced_;  // objects written, not yet flushed
};

}  // namespace tessaryn::backups
