#include "utf16.h"

#include <cstdint>
#include <cstring>

#include "utf8_reader.h"

namespace tessaryn::store {
namespace {

// UTF-16 units of the character whose UTF-8 lead byte is `lead`, and its byte length.
inline void measure(unsigned char lead, size_t& units, size_t& bytes) {
  units = utf8::utf16Units(lead), bytes = utf8::sequenceBytes(lead);
}

}  // namespace

std::optional<size_t> utf8OffsetOfUtf16(std::string_view text, size_t units, size_t from) {
  size_t pos = from, seen = 0;
  while (seen < units) {
    // Runs of ASCII, eight bytes at a time: most of a stored project is ASCII.
    while (seen + 8 <= units && pos + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
      if (word & 0x8080808080808080ULL) break;
      pos += 8;
      seen += 8;
    }
    if (seen == units) break;
    if (pos >= text.size()) return std::nullopt;
    size_t u, b;
    measure(static_cast<unsigned char>(text[pos]), u, b);
    if (seen + u > units) return std::nullopt;  // inside a surrogate pair
    seen += u;
    pos += b;
  }
  return pos <= text.size() ? std::optional<size_t>(pos) : std::nullopt;
}

size_t utf16Length(std::string_view text) {
  size_t pos = 0, units = 0;
  while (pos < text.size()) {
    while (pos + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
      if (word & 0x8080808080808080ULL) break;
      pos += 8;
      units += 8;
    }
    if (pos >= text.size()) break;
    size_t u, b;
    measure(static_cast<unsigned char>(text[pos]), u, b);
    units += u;
    pos += b;
  }
  return units;
}

}  // namespace tessaryn::store
