/*
 * Checks unzipEntry and inflateRaw against archives that are valid but unusual, damaged, or
 * untruthful about their sizes. Most archives come from buildZip, which can write things such as
 * data descriptors and false sizes; some tests then overwrite single bytes at computed offsets.
 * Those offsets rely on the fixed ZIP record sizes: 30 bytes for a local header, 46 for a central
 * header and 22 for an end record without a comment. Failures are compared through errorOf, so the
 * exact message and its argument are part of what is checked.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "test_support.h"
#include "zip/inflate_raw.h"
#include "zip/little_endian.h"
#include "zip/unzip_entry.h"
#include "zip/zip_store.h"
#include "zip_builder.h"

namespace tessaryn::publishing {
namespace {

using testing::buildZip;
using testing::errorOf;
using testing::RawArchive;
using testing::RawEntry;

const std::string kXml = "<w:document><w:body><w:p><w:r><w:t>Bonjour</w:t></w:r></w:p></w:body></w:document>";

TEST(UnzipEntry, InflatesDeflatedEntry) {
  const std::string zip = buildZip({{{"[Content_Types].xml", "<Types/>", true}, {"word/document.xml", kXml, true}}});
  const auto read = unzipEntry(zip, "word/document.xml");
  ASSERT_TRUE(read.ok()) << errorOf(read);
  EXPECT_EQ(read.value(), kXml);
}

// With a data descriptor the local header holds zero sizes, so a reader that trusted it would
// return nothing. The stored entry "a" covers the same case without compression.
TEST(UnzipEntry, DataDescriptorEntriesUseCentralSizes) {
  RawEntry entry{"word/document.xml", kXml, true, true};
  const std::string zip = buildZip({{{"a", "first", false, true}, entry}});
  const auto read = unzipEntry(zip, "word/document.xml");
  ASSERT_TRUE(read.ok()) << errorOf(read);
  EXPECT_EQ(read.value(), kXml);
  EXPECT_EQ(unzipEntry(zip, "a").value(), "first");
}

TEST(UnzipEntry, LocalExtraFieldPlacesTheData) {
  RawEntry entry{"content.xml", "<office/>"};
  // Data starts after the 30-byte header, the 11-byte name and these 9 bytes, at offset 50. Using
  // the central header's 4 extra bytes instead would start at 45, inside the extra field.
  entry.localExtra = std::string(9, 'L');  // differs from the central header's extra field
  entry.centralExtra = std::string(4, 'C');
  entry.comment = "commentaire";
  // Finding "after" also requires the walk to step over the first central header's extra field and
  // comment.
  const std::string zip = buildZip({{entry, {"after", "ok"}}});
  EXPECT_EQ(unzipEntry(zip, "content.xml").value(), "<office/>");
  EXPECT_EQ(unzipEntry(zip, "after").value(), "ok");
}

TEST(UnzipEntry, ArchiveCommentOfMaximalLength) {
  RawArchive archive{{{"content.xml", "<x/>"}}};
  // The comment length is a 16-bit field, so this is the longest possible. The end record then
  // starts 65557 bytes before the end of the file, and the backward search has to reach that far.
  archive.comment = std::string(65535, 'z');
  const auto read = unzipEntry(buildZip(archive), "content.xml");
  ASSERT_TRUE(read.ok()) << errorOf(read);
  EXPECT_EQ(read.value(), "<x/>");
}

TEST(UnzipEntry, NamesMatchExactlyWithCase) {
  // One name differs only in case and the other only by a trailing space; neither may match.
  const std::string zip = buildZip({{{"Word/Document.xml", kXml}, {"word/document.xml ", kXml}}});
  EXPECT_EQ(errorOf(unzipEntry(zip, "word/document.xml")), "archiveEntryMissing (word/document.xml)");
}

TEST(UnzipEntry, NonAsciiNameIsFound) {
  const std::string zip = zipStore({{"Pièces/été.txt", "chaud"}}).bytes;
  EXPECT_EQ(unzipEntry(zip, "Pièces/été.txt").value(), "chaud");
}

TEST(UnzipEntry, WalkStopsAtFirstBadCentralHeader) {
  // The end record announces three entries; the second header is damaged,
  // so the third is never reached.
  std::string zip = buildZip({{{"one", "1"}, {"two", "2"}, {"three", "3"}}});
  const std::size_t end = zip.size() - 22;
  // The end record stores the directory offset at byte 16. The first central header takes 46 bytes
  // plus the 3 of "one", with no extra field or comment, so the second starts 49 bytes further on.
  const std::size_t second = le::get32(zip, end + 16) + 46 + 3;
  ASSERT_EQ(le::get32(zip, second), 0x02014B50u);
  zip[second] = 'X';
  EXPECT_EQ(unzipEntry(zip, "one").value(), "1");
  EXPECT_EQ(errorOf(unzipEntry(zip, "three")), "archiveEntryMissing (three)");
}

TEST(UnzipEntry, FewerHeadersThanAnnounced) {
  RawArchive archive{{{"one", "1"}}};
  // Forty entries are announced but one exists. The text placed after it lacks a header signature,
  // so the walk must end there and report the name as missing.
  archive.announced = 40;
  archive.junkBeforeEnd = "not a header";
  const std::string zip = buildZip(archive);
  EXPECT_EQ(unzipEntry(zip, "one").value(), "1");
  EXPECT_EQ(errorOf(unzipEntry(zip, "content.xml")), "archiveEntryMissing (content.xml)");
}

TEST(UnzipEntry, UnreadableArchives) {
  const std::string good = zipStore({{"content.xml", "<x/>"}}).bytes;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"shorter than an end record", "PK\x05\x06"},
      {"plain text", "Ceci n'est pas une archive, seulement un texte assez long pour tout chercher."},
      {"end record cut off", good.substr(0, good.size() - 1)},
      {"only the first half", good.substr(0, good.size() / 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(unzipEntry(c.bytes, "content.xml")), "archiveUnreadable") << c.what;
}

TEST(UnzipEntry, LyingHeadersStayInsideTheArchive) {
  const std::string good = buildZip({{{"content.xml", "<office:document-content/>"}}});
  const std::size_t central = le::get32(good, good.size() - 22 + 16);
  // Returns a copy of the good archive with four bytes at the given position replaced by a
  // little-endian value; the original stays intact for the next case.
  const auto patched = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = good;
    std::string field;
    le::put32(field, value);
    bytes.replace(at, 4, field);
    return bytes;
  };
  // In a central header, byte 20 holds the compressed size, 28 the name length and 42 the local
  // header offset. The name length is two bytes wide, so that patch also sets the extra field
  // length after it to 0xFFFF.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"compressed size beyond the end", patched(central + 20, 0x7FFFFFF0)},
      {"local header offset beyond the end", patched(central + 42, 0xFFFFFF00)},
      {"central directory beyond the end", patched(good.size() - 22 + 16, 0xFFFFFFF0)},
      {"name length beyond the end", patched(central + 28, 0xFFFF0000 | 0xFFFF)},
  };
  for (const auto& c : cases) {
    const auto read = unzipEntry(c.bytes, "content.xml");
    EXPECT_FALSE(read.ok()) << c.what;
  }
  // A directory placed outside the file reads as "not found", never out of bounds.
  EXPECT_EQ(errorOf(unzipEntry(cases[2].bytes, "content.xml")), "archiveEntryMissing (content.xml)");
  // Here the name is intact and the entry is found, so the failure comes from the size and not
  // from the lookup.
  EXPECT_NE(errorOf(unzipEntry(cases[0].bytes, "content.xml")).find("Overflows"), std::string::npos);
}

TEST(UnzipEntry, TruncatedArchiveInsideTheData) {
  // The end record survives (copied to the end) but the entry's data is cut.
  const std::string good = buildZip({{{"word/document.xml", std::string(5000, 'a') + kXml, true}}});
  const std::string end = good.substr(good.size() - 22);
  // Forty bytes keep the local header and 10 of the 17 name bytes. The directory offset in the
  // copied end record is unchanged and now points past the end of this 62-byte file.
  const std::string cut = good.substr(0, 40) + end;
  EXPECT_FALSE(unzipEntry(cut, "word/document.xml").ok());
}

TEST(UnzipEntry, CorruptDeflateDataReportsTheDecompressor) {
  RawEntry entry{"word/document.xml", kXml, true};
  std::string zip = buildZip({{entry}});
  // No local extra field is written, so the data follows the name directly, at 30 + 17 = 47.
  const std::size_t dataAt = 30 + entry.name.size();
  zip[dataAt] = static_cast<char>(0xFF);  // block type 3 does not exist
  EXPECT_EQ(errorOf(unzipEntry(zip, "word/document.xml")), "compressedDataDamaged (-3)");
}

// What the author reads names the cause, not the decompressor's fault.
TEST(UnzipEntry, UnsupportedArchivesSaySo) {
  // The bytes are stored as they are and only the method field is forced, so the error must come
  // from that field, before decoding is tried.
  RawEntry bzip2{"content.xml", "\xFF\xFF\xFF plain bytes"};
  bzip2.method = 12;
  EXPECT_EQ(errorOf(unzipEntry(buildZip({{bzip2}}), "content.xml")), "compressionUnsupported (12)");

  // Encrypted: flag bit 0 in the central header (traditional or AES, method 99).
  for (std::uint16_t method : {std::uint16_t{8}, std::uint16_t{99}}) {
    RawEntry locked{"word/document.xml", kXml, true};
    locked.method = method;
    std::string zip = buildZip({{{"mimetype", "x"}, locked}});
    const std::size_t central = le::get32(zip, zip.size() - 22 + 16);
    // The first entry's central header is 46 bytes plus the 8 of "mimetype", which puts the locked
    // entry's header right after it.
    const std::size_t second = central + 46 + 8;
    ASSERT_EQ(le::get32(zip, second), 0x02014B50u);
    // Byte 8 of a central header is the low byte of the flags. Encryption must be reported ahead
    // of the method, or 99 would come back as unsupported compression.
    zip[second + 8] = 1;
    EXPECT_EQ(errorOf(unzipEntry(zip, "word/document.xml")),
              "documentEncrypted")
        << method;
    // Encryption is judged entry by entry, so the unlocked neighbour stays readable.
    EXPECT_EQ(unzipEntry(zip, "mimetype").value(), "x");
  }
}

TEST(UnzipEntry, StoredEntryMustMatchItsCrc) {
  std::string zip = buildZip({{{"content.xml", "<office:text>Bonjour</office:text>"}}});
  ASSERT_EQ(unzipEntry(zip, "content.xml").value(), "<office:text>Bonjour</office:text>");
  // Past the header and the 11-byte name, index 14 is the "o" of "Bonjour", which becomes
  // "Bbnjour". The length is unchanged, so only the checksum can reveal it.
  zip[30 + 11 + 14] = 'b';  // one letter of the stored data changes
  EXPECT_EQ(errorOf(unzipEntry(zip, "content.xml")), "archiveEntryDamaged (content.xml)");
}

TEST(InflateRaw, TruncatedStream) {
  const std::string packed = testing::deflateRaw(std::string(10000, 'x') + "fin");
  EXPECT_EQ(errorOf(inflateRaw(packed.substr(0, packed.size() / 2))), "compressedDataTruncated");
  // Empty input is a truncated stream, not an empty result.
  EXPECT_EQ(errorOf(inflateRaw("")), "compressedDataTruncated");
}

TEST(InflateRaw, LimitIsInclusive) {
  const std::string data(4096, 'q');
  const std::string packed = testing::deflateRaw(data);
  EXPECT_EQ(inflateRaw(packed, 4096).value(), data);
  // The output is one byte over this limit, and the call fails instead of returning the first 4095
  // bytes.
  EXPECT_EQ(errorOf(inflateRaw(packed, 4095)), "archiveEntryTooLarge (0)");
  // A lying size hint does not matter.
  EXPECT_EQ(inflateRaw(packed, 4096, 1).value(), data);
}

// A zip bomb: under a megabyte on disk, past the default limit once inflated.
TEST(UnzipEntry, ZipBombStopsAtTheLimit) {
  // One mebibyte of zeros flushed to a byte boundary with a fresh
  // dictionary, so that copies of it chain into one valid stream.
  z_stream s{};
  // Negative window bits make zlib write raw DEFLATE without its own header or trailer, the form
  // ZIP entries use.
  ASSERT_EQ(deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string zeros(1 << 20, '\0');
  std::string out(1 << 20, '\0');
  // Makes a single deflate call and returns the bytes it produced. The stream state carries over
  // between calls, so the order matters: the full flush first, then the finish.
  const auto pass = [&](int flush, std::size_t inSize) {
    s.next_in = reinterpret_cast<Bytef*>(zeros.data());
    s.avail_in = static_cast<uInt>(inSize);
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, flush);
    return out.substr(0, out.size() - s.avail_out);
  };
  const std::string block = pass(Z_FULL_FLUSH, zeros.size());
  // With no input left, this yields just the closing block that ends the chain.
  const std::string last = pass(Z_FINISH, 0);
  deflateEnd(&s);
  std::string packed;
  // The shift gives the limit in mebibytes, and "<=" adds one more copy, so the output is sure to
  // pass the limit: a limit of 256 would give 257 blocks.
  for (std::size_t m = 0; m <= kMaxInflatedSize >> 20; ++m) packed += block;
  packed += last;
  ASSERT_LT(packed.size(), std::size_t{1} << 20);
  // The same construction, kept small, is a sound stream.
  const auto small = inflateRaw(block + block + block + last);
  ASSERT_TRUE(small.ok()) << errorOf(small);
  EXPECT_EQ(small.value(), std::string(3 << 20, '\0'));

  RawEntry bomb{"word/document.xml", ""};
  bomb.packed = packed;
  // The limit has to act on the bytes really produced, since this header announces only ten.
  bomb.claimedSize = 10;  // a lie
  const std::string zip = buildZip({{bomb}});
  const std::string name = bomb.name;
  EXPECT_EQ(errorOf(unzipEntry(zip, name)), "archiveEntryTooLarge (256)");
}

}  // namespace
}  // namespace tessaryn::publishing
