/*
 * Filters text for XML in one shared walk, forEachXmlPiece, which decides what may stay and hands
 * it on through callbacks. The public functions differ in those callbacks: escaping writes
 * entities, the plain form keeps the characters as they are, and the markup form tracks whether it
 * is inside a tag.
 */
#include "text/xml_escape.h"

#include <cstdint>

#include "utf8_reader.h"

namespace tessaryn::publishing {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr char kVerticalTab = '\x0B';

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }


// U+FFFE and U+FFFF, the only non-ASCII characters XML 1.0 leaves out.
bool isNonCharacter(std::string_view s, std::size_t i, std::size_t length) {
  // The third byte of a well-formed sequence ends at 0xBF, so this catches EF BF BE and EF BF BF
  // while U+FFFD itself (EF BF BD) passes.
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
      if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ascii(static_cast<char>(c));
      else if (c == kVerticalTab) verticalTab();
      ++i;
      continue;
    }
    const std::size_t length = utf8::at(text, i).length;
    // Moves one byte per failure, so the cut sequence "\xE2\x82" gives two replacements here,
    // where decodeUtf8 gives one.
    if (length == 0) {
      other(kReplacement);
      ++i;
      continue;
    }
    if (!isNonCharacter(text, i, length)) other(text.substr(i, length));
    i += length;
  }
}

}  // namespace

void appendEscaped(std::string& out, std::string_view text, std::string_view lineBreak) {
  forEachXmlPiece(
      text,
      [&](char c) {
        // Sees each input character once, so the "&" of an entity just written is not escaped
        // again.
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
  forEachXmlPiece(
      text, [&](char c) { out.push_back(c); }, [&](std::string_view piece) { out += piece; },
      [&] { out.push_back(' '); });
  return out;
}

void appendMarkup(std::string& out, std::string_view markup) {
  // Kept across callbacks: "a\x0Bb" becomes "a<br/>b", while a U+000B after "<p" becomes a space
  // and leaves the tag whole.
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
