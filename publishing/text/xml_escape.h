#pragma once

#include <string>
#include <string_view>

namespace tessaryn::publishing {

// Escapes "&" (first), "<", ">" and the double quote; the apostrophe stays.
std::string xesc(std::string_view text);

// Appends xesc(text) to out, for writers that build one large string.
void appendEscaped(std::string& out, std::string_view text);

}  // namespace tessaryn::publishing
