/*
 * Inflates a raw DEFLATE stream into a string that grows as output arrives. A small owner class
 * holds the zlib state and frees it on each return path, while the loop feeds zlib slices, counts
 * what it took and gave, and stops at the stream's end, the limit or an error.
 */
#include "zip/inflate_raw.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tessaryn::publishing {
namespace {

constexpr std::size_t kSliceMax = std::numeric_limits<uInt>::max();

class RawInflater {
 public:
  // Negative window bits tell zlib to expect no header or checksum around the data.
  RawInflater() { ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~RawInflater() {
    if (ok_) inflateEnd(&stream_);
  }
  // zlib's state points back to its z_stream, and two copies would both free it.
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

// The limit in MiB, for the author.
Error tooLarge(std::size_t limit) { return Error{ErrorCode::archiveEntryTooLarge, std::to_string(limit >> 20)}; }

}  // namespace

Result<std::string> inflateRaw(std::string_view compressed, std::size_t limit, std::size_t sizeHint) {
  RawInflater inflater;
  if (!inflater.ok()) return Error{ErrorCode::inflaterUnavailable};
  z_stream& s = inflater.stream();

  // One byte past the limit tells "exactly at the limit" from "beyond it".
  const std::size_t cap = limit + 1;
  // DEFLATE cannot expand more than about 1032 to 1, so a header that claims
  // more cannot make us reserve more.
  const std::size_t most = compressed.size() * 1032 + 64;
  // With 300 compressed bytes, a hint of 1000 gives 1001, the spare byte letting zlib reach the
  // end mark without a resize; no hint gives 1200. The clamp keeps at least one byte, since
  // doubling zero would never grow.
  const std::size_t guess = sizeHint > 0 ? std::min(sizeHint + 1, most) : compressed.size() * 4;
  std::string out(std::clamp<std::size_t>(guess, 1, std::min<std::size_t>(cap, std::size_t{1} << 30)), '\0');

  std::size_t consumed = 0;
  std::size_t produced = 0;
  for (;;) {
    if (produced == out.size()) {
      if (out.size() >= cap) return tooLarge(limit);
      out.resize(std::min(cap, out.size() * 2));
    }
    const std::size_t inSlice = std::min(compressed.size() - consumed, kSliceMax);
    const std::size_t outSlice = std::min(out.size() - produced, kSliceMax);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + consumed));
    s.avail_in = static_cast<uInt>(inSlice);
    s.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    s.avail_out = static_cast<uInt>(outSlice);

    const int rc = inflate(&s, Z_NO_FLUSH);
    consumed += inSlice - s.avail_in;
    produced += outSlice - s.avail_out;

    // Tested before the end of stream, so a stream that finishes one byte over the limit is still
    // refused.
    if (produced > limit) return tooLarge(limit);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR && s.avail_out == 0) continue;
    // No progress, with room left and all input used: the stream stops before its final block
    // ends.
    if (rc == Z_BUF_ERROR && consumed == compressed.size()) return Error{ErrorCode::compressedDataTruncated};
    return Error{ErrorCode::compressedDataDamaged, std::to_string(rc)};
  }
  out.resize(produced);
  return out;
}

}  // namespace tessaryn::publishing
