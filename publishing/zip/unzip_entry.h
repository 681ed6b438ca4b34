#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "result.h"
#include "zip/inflate_raw.h"

namespace tessaryn::publishing {

// Finds the entry named exactly `name` through the central directory and
// returns its bytes, inflated when not stored. Every read stays inside
// `archive`; inflation stops at `limit` bytes.
// Errors: "archive illisible", "entrée introuvable : " + name, "document
// chiffré…", "méthode de compression non prise en charge…", a bounds or CRC
// message, or the decompressor's description of corrupt data.
Result<std::string> unzipEntry(std::string_view archive, std::string_view name,
                               std::size_t limit = kMaxInflatedSize);

}  // namespace tessaryn::publishing
