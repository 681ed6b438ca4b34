#pragma once

#include <cstdint>
#include <string_view>

namespace tessaryn::publishing {

// CRC-32 of ZIP (ISO 3309, reflected polynomial 0xEDB88320).
std::uint32_t crc32(std::string_view bytes);

}  // namespace tessaryn::publishing
