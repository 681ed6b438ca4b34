#pragma once

#include <string>
#include <string_view>

namespace tessaryn::publishing {

// File-name slug: accents dropped through canonical decomposition, every
// run of other characters made one "-", lower case; "livre" when empty.
std::string slugf(std::string_view text);

}  // namespace tessaryn::publishing
