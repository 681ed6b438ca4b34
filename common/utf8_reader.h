// The one UTF-8 reader of the host and the store, on GLib: every place that
// walks text a character at a time, measures it in the page's UTF-16 units
// or makes it valid goes through here.
#pragma once

#include <glib.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaryn::utf8 {

// A character read at a byte offset; `length` 0 when the bytes there are
// not one well-formed character (cut short, overlong, a surrogate, beyond
// U+10FFFF, a stray continuation byte).
struct Char {
  char32_t code = 0;
  std::size_t length = 0;
};
Char at(std::string_view text, std::size_t i);

// For text known to be valid: the bytes of the character its lead byte
// starts, and the UTF-16 units that character makes.
inline std::size_t sequenceBytes(unsigned char lead) { return static_cast<std::size_t>(g_utf8_skip[lead]); }
inline std::size_t utf16Units(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }

// The text with every ill-formed byte made U+FFFD.
std::string makeValid(std::string_view bytes);

// %XX escapes decoded (GLib's URI unescaping), the result made valid; text
// whose escapes are malformed is taken as it is.
std::string percentDecode(std::string_view text);

}  // namespace tessaryn::utf8
