/*
 * Splits an archive back into names, methods and raw data by stepping from one local header to the
 * next, so tests can inspect parts without a zip library.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zip/little_endian.h"

namespace tessaryn::publishing::testing {

struct StoredEntry {
  std::string name;
  std::uint32_t method;
  std::string data;
};

// Walks the local headers of an archive written by zipStore, in file order.
inline std::vector<StoredEntry> localEntries(std::string_view zip) {
  std::vector<StoredEntry> out;
  std::size_t at = 0;
  // Stops at the first record with another signature, such as the central directory, or when fewer
  // than 30 bytes, the fixed header size, remain.
  while (at + 30 <= zip.size() && le::get32(zip, at) == 0x04034B50) {
    const std::size_t nameLength = le::get16(zip, at + 26);
    const std::size_t size = le::get32(zip, at + 18);
    out.push_back({std::string(zip.substr(at + 30, nameLength)), le::get16(zip, at + 8),
                   std::string(zip.substr(at + 30 + nameLength, size))});
    at += 30 + nameLength + le::get16(zip, at + 28) + size;
  }
  return out;
}

}  // namespace tessaryn::publishing::testing
