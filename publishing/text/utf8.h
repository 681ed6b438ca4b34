#pragma once

#include <string>
#include <string_view>

namespace tessaryn::publishing {

// Decodes bytes as UTF-8 the way a text decoder does: a leading byte-order
// mark is dropped and every ill-formed sequence becomes U+FFFD.
std::string decodeUtf8(std::string_view bytes);

// Trims the white space of a script's trim(): ASCII blanks, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
std::string_view trimSpace(std::string_view text);

}  // namespace tessaryn::publishing
