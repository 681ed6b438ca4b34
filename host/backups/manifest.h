// A snapshot on disk ("sauvegardes/<id>.sauvegarde"): when and why it was
// taken, the fingerprint of everything it holds, the projects the dialog
// lists, and each value as the list of its chunks in the object store. The
// file ends with a line holding the SHA-256 of everything before it.
#pragma once

#include "error_code.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content_chunks.h"
#include "rotation.h"
#include "snapshot_summary.h"

namespace tessaryn::backups {

struct ChunkRef {
  Digest digest{};
  std::uint32_t raw = 0;     // the chunk's length
  std::uint32_t stored = 0;  // the object's length on disk
  bool operator==(const ChunkRef&) const = default;
};

struct ValueRef {
  std::string key;
  std::uint64_t bytes = 0;
  std::vector<ChunkRef> chunks;
  bool operator==(const ValueRef&) const = default;
};

struct Manifest {
  TimePoint at;
  std::string reason;
  std::string hash;  // contentHash of every key and value
  std::vector<ProjectSummary> projects;
  std::vector<ValueRef> values;  // in key order
};

std::string encodeManifest(const Manifest& manifest);
// Nothing when the text is cut, altered or not a snapshot (`why`, French).
std::optional<Manifest> decodeManifest(std::string_view text, Error& why);

}  // namespace tessaryn::backups
