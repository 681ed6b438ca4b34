/*
 * Writes and reads 16- and 32-bit integers least significant byte first, whatever the byte order
 * of the host. The 32-bit forms are two 16-bit halves, low half first.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaryn::publishing::le {

inline void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFFu));
  out.push_back(static_cast<char>((v >> 8) & 0xFFu));
}

inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFFu);
  put16(out, v >> 16);
}

// Callers check that [at, at + 2) or [at, at + 4) lies inside bytes.
inline std::uint32_t get16(std::string_view bytes, std::size_t at) {
  // Without the unsigned char cast, a byte of 0x80 or more could sign-extend over the higher bits.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

inline std::uint32_t get32(std::string_view bytes, std::size_t at) {
  return get16(bytes, at) | get16(bytes, at + 2) << 16;
}

}  // namespace tessaryn::publishing::le
