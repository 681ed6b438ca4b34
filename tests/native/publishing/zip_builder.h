#pragma once

// Builds ZIP archives the way other programs write them (deflated entries,
// data descriptors, extra fields, comments) to feed the reader.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn::publishing::testing {

struct RawEntry {
  std::string name;
  std::string data;          // uncompressed
  bool deflate = false;      // method 8 (raw DEFLATE) instead of 0
  bool dataDescriptor = false;  // flag bit 3, zero sizes in the local header
  std::string localExtra;    // extra field of the local header only
  std::string centralExtra;  // extra field of the central header only
  std::string comment;       // entry comment in the central header
  std::optional<std::uint16_t> method;  // forces the method field
  std::optional<std::string> packed;    // already deflated bytes, used as they are
  std::optional<std::uint32_t> claimedSize;  // uncompressed size written, true or not
};

struct RawArchive {
  std::vector<RawEntry> entries;
  std::string comment;                     // archive comment
  std::optional<std::uint16_t> announced;  // entry count written in the end record
  std::string junkBeforeEnd;               // bytes between central directory and end record
};

std::string deflateRaw(std::string_view data);
std::string buildZip(const RawArchive& archive);

}  // namespace tessaryn::publishing::testing
