#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "result.h"

namespace tessaryn::publishing {

// A long novel's document part is a few megabytes; this leaves ample room
// while stopping a zip bomb long before it exhausts the machine.
inline constexpr std::size_t kMaxInflatedSize = std::size_t{256} << 20;

// Decompresses a raw DEFLATE stream (RFC 1951, no zlib or gzip wrapper).
// sizeHint, when known, only sizes the first buffer.
Result<std::string> inflateRaw(std::string_view compressed, std::size_t limit = kMaxInflatedSize,
                               std::size_t sizeHint = 0);

}  // namespace tessaryn::publishing
