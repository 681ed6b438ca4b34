// Word count of a cartouche's stored text, natively: what the page counts
// with its own markup parser, for texts the page is not there to measure.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessaryn::backups {

// Tags are dropped (a line break or a block boundary separates words,
// inline tags do not), character references are decoded, and the text is
// split at runs of white space (the page's set, no-break spaces included).
std::size_t wordCount(std::string_view full);

}  // namespace tessaryn::backups
