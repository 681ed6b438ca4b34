// UTF-16 measures of UTF-8 text: the page counts in UTF-16 units, the store
// keeps UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tessaryn::store {

// Byte offset in UTF-8 text of a UTF-16 offset counted from byte `from`;
// nothing when the offset is beyond the text or splits a character.
std::optional<size_t> utf8OffsetOfUtf16(std::string_view text, size_t units, size_t from = 0);
size_t utf16Length(std::string_view text);

}  // namespace tessaryn::store
