#pragma once

#include <string_view>

namespace tessaryn::publishing {

// Heading level of a Word style identifier: "heading", "titre" or "title"
// (any case) followed by non-digits and a digit 1-6 gives that digit; one of
// the words alone gives 1; anything else is body text (0).
int styleLevel(std::string_view styleId);

}  // namespace tessaryn::publishing
