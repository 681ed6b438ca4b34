#pragma once

#include <string>
#include <vector>

namespace tessaryn::publishing {

inline constexpr const char* kEpubMediaType = "application/epub+zip";

struct ZipEntry {
  std::string name;  // path inside the archive, UTF-8, forward slashes
  std::string data;  // raw bytes
};

struct ZipArchive {
  std::string bytes;
  std::string mediaType;
};

// Packs the entries, in order, as stored (uncompressed) members with zero
// time stamps and no extra fields. Sizes and offsets wrap past 32 bits.
ZipArchive zipStore(const std::vector<ZipEntry>& entries, std::string mediaType = kEpubMediaType);

}  // namespace tessaryn::publishing
