#include "zip/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tessaryn::publishing {

std::uint32_t crc32(std::string_view bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  std::size_t left = bytes.size();
  // zlib takes a uInt length: feed large inputs in slices.
  while (left > 0) {
    const auto slice = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
    crc = ::crc32(crc, data, slice);
    data += slice;
    left -= slice;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace tessaryn::publishing
