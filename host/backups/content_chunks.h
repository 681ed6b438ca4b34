// Cuts a value where its content says, not at fixed offsets: a rolling hash
// over the last bytes picks the cut points, so text inserted or removed in
// the middle of a long value changes only the chunks around it, and the
// chunks before and after are the same as in the previous snapshot.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn::backups {

struct ChunkSizes {
  size_t min = 8 * 1024;      // no cut before this
  size_t normal = 16 * 1024;  // cuts are rarer before this, likelier after
  size_t max = 64 * 1024;     // always cut here
};

// The chunks of `data`, in order; nothing for an empty value. Cut points
// depend only on the bytes, so they never change from one version to the next.
std::vector<std::string_view> cutByContent(std::string_view data, const ChunkSizes& sizes = {});

// SHA-256 of a chunk: its name in the object store.
using Digest = std::array<unsigned char, 32>;
Digest sha256(std::string_view data);
std::string toHex(const Digest& digest);
std::optional<Digest> digestOfHex(std::string_view hex);

}  // namespace tessaryn::backups
