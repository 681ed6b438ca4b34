/*
 * Converts piece lists to and from their stored bytes, and chooses where a long text is cut.
 * Encoding and decoding share one fixed layout of id, units and bytes, so a change to either must
 * be made in both and would make stored lists unreadable. Cutting works on byte positions and
 * returns views into the caller's text, which must outlive them.
 */
#include "pieces.h"

#include <cmath>

namespace tessaryn::store {
namespace {

constexpr size_t kEntryBytes = 16;

void putLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t getLe(std::string_view in, size_t at, int bytes) {
  std::uint64_t value = 0;
  // The cast to unsigned matters: a byte 0xFF held in a signed char would widen to all ones and
  // overwrite the higher bytes.
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string encodePieceList(const std::vector<PieceRef>& pieces) {
  std::string out;
  out.reserve(pieces.size() * kEntryBytes);
  for (const auto& p : pieces) {
    putLe(out, static_cast<std::uint64_t>(p.id), 8);
    putLe(out, p.units, 4);
    putLe(out, p.bytes, 4);
  }
  return out;
}

std::optional<std::vector<PieceRef>> decodePieceList(std::string_view blob) {
  // An empty blob passes and gives an empty list, which is distinct from nothing.
  if (blob.size() % kEntryBytes != 0) return std::nullopt;
  std::vector<PieceRef> pieces(blob.size() / kEntryBytes);
  for (size_t i = 0; i < pieces.size(); ++i) {
    size_t at = i * kEntryBytes;
    pieces[i].id = static_cast<std::int64_t>(getLe(blob, at, 8));
    pieces[i].units = static_cast<std::uint32_t>(getLe(blob, at + 8, 4));
    pieces[i].bytes = static_cast<std::uint32_t>(getLe(blob, at + 12, 4));
  }
  return pieces;
}

std::vector<std::string_view> cutIntoPieces(std::string_view text, const PieceBounds& bounds) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  size_t count = 1;
  if (text.size() > bounds.max) {
    // With the default bounds, 100000 bytes give 100000 / 32768 = 3.05, so 3 pieces, nominally
    // ending at 33333, 66666 and 100000.
    count = static_cast<size_t>(std::llround(static_cast<double>(text.size()) / static_cast<double>(bounds.target)));
    while (text.size() / count + 4 > bounds.max) ++count;  // room for the step to a character start
  }
  size_t start = 0;
  for (size_t k = 1; k <= count; ++k) {
    size_t end = k == count ? text.size() : text.size() * k / count;
    while (end < text.size() && continuation(text[end])) ++end;
    // With very small bounds two cuts can move to the same character start; the empty piece
    // between them is dropped.
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end;
  }
  return out;
}

}  // namespace tessaryn::store
