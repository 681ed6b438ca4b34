/*
 * Builds a whole ZIP archive in memory in one pass over the entries. Each turn appends a local
 * header, name and data to the output and the matching directory record to a separate buffer,
 * which goes in after the last entry, followed by the end record. Keeping the caller's order and
 * storing the data as it is allows an EPUB's mimetype entry to come first and uncompressed, as
 * that format demands.
 */
#include "zip/zip_store.h"

#include <cstdint>

#include "zip/crc32.h"
#include "zip/little_endian.h"

namespace tessaryn::publishing {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kVersion = 20;

std::uint32_t u32(std::size_t v) { return static_cast<std::uint32_t>(v); }

// The fields shared by local and central headers, from "version needed" on.
void putCommon(std::string& out, std::uint32_t crc, const ZipEntry& e) {
  // The order of these writes is the header layout itself; moving one shifts the fields after it.
  le::put16(out, kVersion);
  le::put16(out, 0);  // flags: not even the UTF-8 name bit
  le::put16(out, 0);  // stored
  le::put16(out, 0);  // time
  le::put16(out, 0);  // date
  le::put32(out, crc);
  // Compressed and uncompressed sizes are equal because the data is stored.
  le::put32(out, u32(e.data.size()));
  le::put32(out, u32(e.data.size()));
  le::put16(out, u32(e.name.size()) & 0xFFFFu);
  le::put16(out, 0);  // extra length
}

}  // namespace

ZipArchive zipStore(const std::vector<ZipEntry>& entries, std::string mediaType) {
  // Room for the 22-byte end record, then 30 local and 46 central bytes per entry, with the name
  // counted twice. One entry with an 8-byte name and 100 data bytes needs 214.
  std::size_t total = 22;
  for (const auto& e : entries) total += 30 + 46 + 2 * e.name.size() + e.data.size();

  std::string out;
  out.reserve(total);
  std::string central;

  for (const auto& e : entries) {
    const std::uint32_t crc = crc32(e.data);
    // Taken before the local header is appended, since the directory record must point at that
    // header's first byte.
    const std::uint32_t offset = u32(out.size());

    le::put32(out, kLocalSignature);
    putCommon(out, crc, e);
    out += e.name;
    out += e.data;

    le::put32(central, kCentralSignature);
    le::put16(central, kVersion);  // made by
    putCommon(central, crc, e);
    le::put16(central, 0);  // comment length
    le::put16(central, 0);  // disk number start
    le::put16(central, 0);  // internal attributes
    le::put32(central, 0);  // external attributes
    le::put32(central, offset);
    central += e.name;
  }

  // Must be read before the directory is appended, while the output's size is still the
  // directory's start.
  const std::uint32_t centralOffset = u32(out.size());
  out += central;
  const std::uint32_t count = u32(entries.size()) & 0xFFFFu;
  le::put32(out, kEndSignature);
  le::put16(out, 0);
  le::put16(out, 0);
  le::put16(out, count);
  le::put16(out, count);
  le::put32(out, u32(central.size()));
  le::put32(out, centralOffset);
  le::put16(out, 0);
  return {std::move(out), std::move(mediaType)};
}

}  // namespace tessaryn::publishing
