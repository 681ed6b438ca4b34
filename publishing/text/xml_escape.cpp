/*
 * Makes text fit for XML 1.0. One scan, forEachXmlPiece, drops forbidden characters and replaces
 * broken UTF-8, and the public functions reach it with callbacks that decide what is written. They
 * differ in whether they escape and in what a vertical tab becomes.
 */
#include "text/xml_escape.h"

#include <cstdint>

namespace tessaryn::publishing {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr char kVerticalTab = '\x0B';

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Length of the well-formed UTF-8 sequence at i (leading byte >= 0x80), or 0.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  const unsigned char b = byteAt(s, i);
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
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
    // The narrowed bounds hold for the second byte only; later ones may be anything from 80 to BF.
    lo = 0x80;
    hi = 0xBF;
  }
  return need + 1;
}

// U+FFFE and U+FFFF, the only non-ASCII characters XML 1.0 leaves out.
bool isNonCharacter(std::string_view s, std::size_t i, std::size_t length) {
  // The length is tested first, which guarantees that the two bytes after i exist.
  return length == 3 && byteAt(s, i) == 0xEF && byteAt(s, i + 1) == 0xBF && byteAt(s, i + 2) >= 0xBE;
}

// Walks `text` and hands each piece to `ascii` (one byte) or `other` (a
// well-formed non-ASCII sequence or the replacement), leaving out what XML
// forbids. `verticalTab` is called for U+000B.
template <typename Ascii, typename Other, typename VerticalTab>
void forEachXmlPiece(std::string_view text, Ascii ascii, Other other, VerticalTab verticalTab) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = byteAt(text, i);
    if (c < 0x80) {
      // Other control characters match neither branch and vanish; 0x7F passes, as XML 1.0 allows
      // it.
      if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ascii(static_cast<char>(c));
      else if (c == kVerticalTab) verticalTab();
      ++i;
      continue;
    }
    const std::size_t length = sequenceLength(text, i);
    if (length == 0) {
      other(kReplacement);
      // Moves on by a single byte, so a cut sequence E2 82 gives two replacements here, where
      // decodeUtf8 gives one.
      ++i;
      continue;
    }
    if (!isNonCharacter(text, i, length)) other(text.substr(i, length));
    i += length;
  }
}

}  // namespace

void appendEscaped(std::string& out, std::string_view text, std::string_view lineBreak) {
  // A single pass never revisits its own output, so the ampersands of the entities are not escaped
  // again. lineBreak is appended unescaped and must be valid markup already.
  forEachXmlPiece(
      text,
      [&](char c) {
        switch (c) {
          case '&': out += "&amp;"; break;
          case '<': out += "&lt;"; break;
          case '>': out += "&gt;"; break;
          case '"': out += "&quot;"; break;
          default: out.push_back(c);
        }
      },
      [&](std::string_view piece) { out += piece; }, [&] { out += lineBreak; });
}

std::string xesc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendEscaped(out, text);
  return out;
}

std::string xmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Nothing is escaped or trimmed: a lone vertical tab gives one space, a lone U+0001 an empty
  // string.
  forEachXmlPiece(
      text, [&](char c) { out.push_back(c); }, [&](std::string_view piece) { out += piece; },
      [&] { out.push_back(' '); });
  return out;
}

void appendMarkup(std::string& out, std::string_view markup) {
  // Follows raw angle brackets, so those in text or attribute values must already be escaped. It
  // starts afresh on each call: do not split markup inside a tag.
  bool inTag = false;
  forEachXmlPiece(
      markup,
      [&](char c) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        out.push_back(c);
      },
      [&](std::string_view piece) { out += piece; }, [&] { out += inTag ? " " : "<br/>"; });
}

}  // namespace tessaryn::publishing
