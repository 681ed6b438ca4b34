/*
 * Writes ZIP archives byte by byte from a RawArchive, including ones whose headers disagree with
 * their contents. buildZip makes one pass over the entries, appending local header and data to the
 * output while collecting the matching central headers in a second buffer. It then joins the two
 * and closes with the end record. deflateRaw supplies the compressed bytes for entries that ask
 * for them and throws if zlib fails.
 */
#include "zip_builder.h"

#include <zlib.h>

#include <stdexcept>

#include "zip/crc32.h"
#include "zip/little_endian.h"

namespace tessaryn::publishing::testing {

std::string deflateRaw(std::string_view data) {
  z_stream s{};
  // Negative window bits give a raw stream without the zlib header and trailer, the form ZIP
  // method 8 holds.
  if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound gives the worst-case size, so a single Z_FINISH call has room to complete.
  std::string out(deflateBound(&s, static_cast<uLong>(data.size())), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  // Releasing the stream before testing rc keeps the throw below from leaking it.
  deflateEnd(&s);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::string buildZip(const RawArchive& archive) {
  std::string out;
  std::string central;
  for (const RawEntry& e : archive.entries) {
    const std::string stored = e.packed ? *e.packed : e.deflate ? deflateRaw(e.data) : e.data;
    // A forced method changes only the header field; the bytes stay as chosen above.
    const std::uint32_t method = e.method ? *e.method : (e.deflate || e.packed ? 8u : 0u);
    // Computed over data even when packed is set, so the CRC fits packed bytes only if data holds
    // their uncompressed form.
    const std::uint32_t crc = crc32(e.data);
    const auto compressed = static_cast<std::uint32_t>(stored.size());
    const auto size = e.claimedSize ? *e.claimedSize : static_cast<std::uint32_t>(e.data.size());
    // Taken before the local header is appended, because the central header must point at its
    // first byte.
    const auto offset = static_cast<std::uint32_t>(out.size());

    le::put32(out, 0x04034B50);
    le::put16(out, 20);
    le::put16(out, e.dataDescriptor ? 8u : 0u);
    le::put16(out, method);
    le::put16(out, 0);
    le::put16(out, 0);
    // With a descriptor the local header holds zeros here, and the real values follow the data.
    // The central header has them in both cases.
    le::put32(out, e.dataDescriptor ? 0u : crc);
    le::put32(out, e.dataDescriptor ? 0u : compressed);
    le::put32(out, e.dataDescriptor ? 0u : size);
    le::put16(out, static_cast<std::uint32_t>(e.name.size()));
    le::put16(out, static_cast<std::uint32_t>(e.localExtra.size()));
    out += e.name;
    out += e.localExtra;
    out += stored;
    if (e.dataDescriptor) {
      le::put32(out, 0x08074B50);
      le::put32(out, crc);
      le::put32(out, compressed);
      le::put32(out, size);
    }

    le::put32(central, 0x02014B50);
    le::put16(central, 20);
    le::put16(central, 20);
    le::put16(central, e.dataDescriptor ? 8u : 0u);
    le::put16(central, method);
    le::put16(central, 0);
    le::put16(central, 0);
    le::put32(central, crc);
    le::put32(central, compressed);
    le::put32(central, size);
    le::put16(central, static_cast<std::uint32_t>(e.name.size()));
    le::put16(central, static_cast<std::uint32_t>(e.centralExtra.size()));
    le::put16(central, static_cast<std::uint32_t>(e.comment.size()));
    le::put16(central, 0);
    le::put16(central, 0);
    le::put32(central, 0);
    le::put32(central, offset);
    central += e.name;
    central += e.centralExtra;
    central += e.comment;
  }
  // Both values are fixed before the junk is added, so they describe the directory alone and the
  // junk falls between its end and the end record.
  const auto centralAt = static_cast<std::uint32_t>(out.size());
  const auto centralSize = static_cast<std::uint32_t>(central.size());
  out += central;
  out += archive.junkBeforeEnd;
  const std::uint32_t count = archive.announced ? *archive.announced : static_cast<std::uint32_t>(archive.entries.size());
  le::put32(out, 0x06054B50);
  le::put16(out, 0);
  le::put16(out, 0);
  le::put16(out, count);
  le::put16(out, count);
  le::put32(out, centralSize);
  le::put32(out, centralAt);
  le::put16(out, static_cast<std::uint32_t>(archive.comment.size()));
  out += archive.comment;
  return out;
}

}  // namespace tessaryn::publishing::testing
