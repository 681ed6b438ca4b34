/*
 * Reads one named entry out of a ZIP archive held in memory. It searches backwards for the end
 * record, walks the central directory from there, then follows the matching record to its local
 * header and data. Sizes, method and CRC come from the central record, and offsets read from the
 * archive are checked with fits before use.
 */
#include "zip/unzip_entry.h"

#include <cstdint>

#include "zip/crc32.h"
#include "zip/little_endian.h"

namespace tessaryn::publishing {
namespace {

constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// The comment length is a 16-bit field, at most 65535, so this span covers the longest one.
constexpr std::size_t kMaxCommentSpan = 65536;
constexpr std::uint32_t kEncrypted = 0x0001;  // general purpose flag bit 0
constexpr std::uint32_t kStored = 0;
constexpr std::uint32_t kDeflated = 8;

bool fits(std::string_view bytes, std::size_t at, std::size_t length) {
  // Subtracts rather than adding, so a huge length cannot wrap around: with 100 bytes, at 90 and
  // length 20, it compares 20 with 10 and refuses.
  return at <= bytes.size() && length <= bytes.size() - at;
}

// The end record closest to the end of the file, within the reach of the
// longest archive comment.
bool findEndRecord(std::string_view a, std::size_t& at) {
  if (a.size() < kEndSize) return false;
  const std::size_t last = a.size() - kEndSize;
  const std::size_t first = last > kMaxCommentSpan ? last - kMaxCommentSpan : 0;
  // Visits last down to first, both included; testing before the decrement keeps the unsigned
  // index from wrapping when first is 0.
  for (std::size_t i = last + 1; i-- > first;) {
    if (le::get32(a, i) == kEndSignature) {
      at = i;
      return true;
    }
  }
  return false;
}

Error outside(std::string_view name) {
  return Error{ErrorCode::archiveEntryOverflows, std::string(name)};
}

}  // namespace

Result<std::string> unzipEntry(std::string_view a, std::string_view name, std::size_t limit) {
  std::size_t end = 0;
  if (!findEndRecord(a, end)) return Error{ErrorCode::archiveUnreadable};

  const std::uint32_t count = le::get16(a, end + 10);
  std::size_t at = le::get32(a, end + 16);

  for (std::uint32_t i = 0; i < count; ++i) {
    // A record that does not fit or lacks the signature ends the walk, and the entry is then
    // reported missing.
    if (!fits(a, at, kCentralSize) || le::get32(a, at) != kCentralSignature) break;
    const std::uint32_t flags = le::get16(a, at + 8);
    const std::uint32_t method = le::get16(a, at + 10);
    const std::uint32_t crc = le::get32(a, at + 16);
    const std::uint32_t compressedSize = le::get32(a, at + 20);
    const std::uint32_t uncompressedSize = le::get32(a, at + 24);
    const std::size_t nameLength = le::get16(a, at + 28);
    const std::size_t extraLength = le::get16(a, at + 30);
    const std::size_t commentLength = le::get16(a, at + 32);
    const std::size_t localAt = le::get32(a, at + 42);
    if (!fits(a, at + kCentralSize, nameLength)) {
      return Error{ErrorCode::archiveDirectoryOverflows};
    }

    // Compares bytes exactly, case included, and the first match decides the result.
    if (a.substr(at + kCentralSize, nameLength) == name) {
      if (!fits(a, localAt, kLocalSize)) return outside(name);
      // The local header's own lengths place the data; they may differ
      // from the central directory's.
      const std::size_t dataAt = localAt + kLocalSize + le::get16(a, localAt + 26) + le::get16(a, localAt + 28);
      if (!fits(a, dataAt, compressedSize)) return outside(name);
      // Said in the author's words rather than the decompressor's.
      if (flags & kEncrypted) return Error{ErrorCode::documentEncrypted};
      if (method != kStored && method != kDeflated) {
        return Error{ErrorCode::compressionUnsupported, std::to_string(method)};
      }
      const std::string_view data = a.substr(dataAt, compressedSize);
      // The declared size is just a hint: one above the limit is dropped, and inflateRaw judges by
      // the bytes it really produces.
      if (method == kDeflated) return inflateRaw(data, limit, uncompressedSize <= limit ? uncompressedSize : 0);
      // Stored bytes have no check of their own but the CRC.
      if (crc32(data) != crc) return Error{ErrorCode::archiveEntryDamaged, std::string(name)};
      return std::string(data);
    }
    // The three variable fields follow the fixed 46 bytes, so an 8-byte name alone puts the next
    // record 54 bytes on.
    at += kCentralSize + nameLength + extraLength + commentLength;
  }
  return Error{ErrorCode::archiveEntryMissing, std::string(name)};
}

}  // namespace tessaryn::publishing
