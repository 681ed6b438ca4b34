#include "text/utf8.h"

#include <cstdint>

#include "utf8_reader.h"

namespace tessaryn::publishing {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Length of the well-formed sequence starting at i, or 0 with `skip` set to
// the maximal ill-formed prefix to replace by one U+FFFD. Kept apart from
// the shared reader (common/utf8_reader.h, on GLib): a document is decoded as the
// page's TextDecoder and the external readers decode it, one U+FFFD per
// maximal ill-formed subpart, where GLib's g_utf8_make_valid puts one per
// byte ("\xE2\x82" is one U+FFFD here, two there).
std::size_t sequenceLength(std::string_view s, std::size_t i, std::size_t& skip) {
  const unsigned char b = byteAt(s, i);
  skip = 1;
  if (b < 0x80) return 1;
  std::size_t need = 0;
  // Only the second byte has narrower bounds: they shut out overlong forms (E0, F0), surrogates
  // (ED) and values above U+10FFFF (F4). ED A0 80 fails at once with skip at 1, and its three
  // bytes become three replacements.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char c = byteAt(s, i + k);
    if (c < lo || c > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
    // Counts the bytes accepted so far: E2 82 41 fails on 41 with skip at 2, so one replacement
    // covers E2 82 and 41 is read again as "A".
    skip = k + 1;
  }
  return need + 1;
}

// The code point at i and its length (one byte for what is not UTF-8).
std::size_t decodeAt(std::string_view s, std::size_t i, std::uint32_t& cp) {
  const auto read = utf8::at(s, i);
  cp = read.length ? static_cast<std::uint32_t>(read.code) : byteAt(s, i);
  return read.length ? read.length : 1;
}

bool isTrimSpace(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

std::string decodeUtf8(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Copy plain ASCII stretches in one go; most XML is ASCII markup.
    std::size_t j = i;
    while (j < bytes.size() && byteAt(bytes, j) < 0x80) ++j;
    out.append(bytes, i, j - i);
    i = j;
    if (i >= bytes.size()) break;
    std::size_t skip = 1;
    const std::size_t n = sequenceLength(bytes, i, skip);
    if (n > 0) {
      out.append(bytes, i, n);
      i += n;
    } else {
      out += kReplacement;
      i += skip;
    }
  }
  return out;
}

std::string_view trimSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::uint32_t cp = 0;
    const std::size_t n = decodeAt(text, begin, cp);
    if (!isTrimSpace(cp)) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (byteAt(text, start) & 0xC0) == 0x80) --start;
    std::uint32_t cp = 0;
    decodeAt(text, start, cp);
    if (!isTrimSpace(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace tessaryn::publishing
