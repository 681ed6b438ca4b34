// How a long value lies on disk: a list of bounded pieces, so that a change
// rewrites the pieces it touches and the list, not the whole value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn::store {

struct PieceRef {
  std::int64_t id = 0;      // row of the piece table
  std::uint32_t units = 0;  // UTF-16 length of its text
  std::uint32_t bytes = 0;  // UTF-8 length of its text
};

struct PieceBounds {
  size_t target = 8 * 1024;  // size a long text is cut into
  size_t max = 16 * 1024;    // a piece never grows past this: a keystroke rewrites one
  size_t min = 2 * 1024;     // a piece smaller than this joins a neighbour
};

// The list as stored: 16 bytes a piece, little-endian.
std::string encodePieceList(const std::vector<PieceRef>& pieces);
// Nothing when the bytes are not a list this store wrote.
std::optional<std::vector<PieceRef>> decodePieceList(std::string_view blob);

// Cuts `text` into pieces of about `bounds.target` bytes, none above
// `bounds.max`, each starting at a character; nothing for an empty text.
std::vector<std::string_view> cutIntoPieces(std::string_view text, const PieceBounds& bounds);

}  // namespace tessaryn::store
