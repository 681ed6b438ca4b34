/*
 * Turns a value into content-addressed pieces: cutByContent takes chunks off the front one after
 * another, and cutPoint finds the end of each with a hash that starts anew there. The pieces are
 * views into the caller's data, which must outlive them. sha256 then names a piece, while toHex
 * and digestOfHex convert that name to text and back.
 */
#include "content_chunks.h"

#include <glib.h>

#include <cstdint>
#include <memory>

namespace tessaryn::backups {
namespace {

// 256 fixed pseudo-random words (splitmix64 from a fixed seed): the table is
// part of the stored format, as cut points depend on it.
constexpr std::array<std::uint64_t, 256> makeGear() {
  std::array<std::uint64_t, 256> table{};
  std::uint64_t state = 0x7e55a2ce5ab7ull;
  for (auto& word : table) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    word = z ^ (z >> 31);
  }
  return table;
}
constexpr auto kGear = makeGear();

// The top bits of the hash, which depend on the last 64 bytes read.
constexpr std::uint64_t topBits(int n) { return ~std::uint64_t{0} << (64 - n); }
constexpr std::uint64_t kHardMask = topBits(15);  // before the normal size
constexpr std::uint64_t kEasyMask = topBits(13);  // after it

// Length of the first chunk. With the default sizes, 8192 bytes or fewer come back whole; for
// 10000 bytes both limits drop to 10000, so only the hard mask is tried, from offset 8192, and
// without a hit the chunk is all 10000.
size_t cutPoint(std::string_view data, const ChunkSizes& sizes) {
  const size_t n = data.size();
  if (n <= sizes.min) return n;
  const size_t normal = std::min(sizes.normal, n);
  const size_t max = std::min(sizes.max, n);
  std::uint64_t hash = 0;
  // No cut may fall before the minimum, so those bytes are not even hashed.
  size_t i = sizes.min;
  for (; i < normal; ++i) {
    // Each step moves older words up one bit, so a byte has left the hash after 64 steps. The cast
    // keeps bytes above 127 from becoming negative indexes.
    hash = (hash << 1) + kGear[static_cast<unsigned char>(data[i])];
    // Fifteen zero bits come up about once in 32768 positions, the thirteen of the easy mask about
    // once in 8192.
    if (!(hash & kHardMask)) return i + 1;
  }
  for (; i < max; ++i) {
    hash = (hash << 1) + kGear[static_cast<unsigned char>(data[i])];
    if (!(hash & kEasyMask)) return i + 1;
  }
  return max;
}

}  // namespace

std::vector<std::string_view> cutByContent(std::string_view data, const ChunkSizes& sizes) {
  std::vector<std::string_view> out;
  // Ends as long as sizes.max is above zero, since each cut then takes at least one byte.
  while (!data.empty()) {
    size_t cut = cutPoint(data, sizes);
    out.push_back(data.substr(0, cut));
    data.remove_prefix(cut);
  }
  return out;
}

Digest sha256(std::string_view data) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
  // g_checksum_update takes a signed length: long data goes in slices.
  constexpr size_t kSlice = size_t{1} << 30;
  for (size_t at = 0; at < data.size(); at += kSlice) {
    auto part = data.substr(at, kSlice);
    g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(part.data()), static_cast<gssize>(part.size()));
  }
  Digest digest{};
  // Goes in as the room available and comes back as the bytes written.
  gsize length = digest.size();
  g_checksum_get_digest(sum.get(), digest.data(), &length);
  return digest;
}

std::string toHex(const Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(digest.size() * 2, '0');
  for (size_t i = 0; i < digest.size(); ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  return out;
}

// Takes only the form toHex writes: 64 lower-case digits. Upper case is refused, so a digest has a
// single spelling.
std::optional<Digest> digestOfHex(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  Digest digest{};
  for (size_t i = 0; i < digest.size(); ++i) {
    int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    digest[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return digest;
}

}  // namespace tessaryn::backups
