/*
 * Pins the exact bytes zipStore writes and checks that unzipEntry can read them back. The CRC
 * values come first because the archive tests build on them. The layout tests then compare small
 * archives with hand-written bytes or read single fields at fixed offsets, which works because
 * these entries are stored uncompressed and have no extra fields or comments.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "zip/crc32.h"
#include "zip/little_endian.h"
#include "zip/unzip_entry.h"
#include "zip/zip_store.h"

namespace tessaryn::publishing {
namespace {

using testing::hexBytes;

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32(""), 0u);
  // The one-entry archive below holds this value in little-endian order, as F9 EF BE 71.
  EXPECT_EQ(crc32("b"), 0x71BEEFF9u);
}

TEST(ZipStore, EmptyListIsOnlyTheEndRecord) {
  const ZipArchive zip = zipStore({});
  EXPECT_EQ(zip.bytes, hexBytes("50 4B 05 06 0000 0000 0000 0000 00000000 00000000 0000"));
  EXPECT_EQ(zip.mediaType, "application/epub+zip");
}

TEST(ZipStore, OneEntryByteForByte) {
  const ZipArchive zip = zipStore({{"a", "b"}}, "text/plain");
  // Numbers are little-endian. The directory offset 32 is 30 header bytes, 1 of name and 1 of
  // data; its size 47 is 46 plus the name.
  const std::string expected = hexBytes(
      // local header
      "50 4B 03 04  1400 0000 0000 0000 0000  F9EFBE71 01000000 01000000 0100 0000  61  62"
      // central directory header
      "50 4B 01 02  1400 1400 0000 0000 0000 0000  F9EFBE71 01000000 01000000 0100 0000 0000 0000 0000"
      "00000000 00000000 61"
      // end record: 1 entry, directory of 47 bytes at offset 32
      "50 4B 05 06  0000 0000 0100 0100 2F000000 20000000 0000");
  EXPECT_EQ(zip.bytes, expected);
  EXPECT_EQ(zip.mediaType, "text/plain");
}

TEST(ZipStore, MimetypeFirstStartsAtByte38AndStaysStored) {
  const ZipArchive zip = zipStore({{"mimetype", "application/epub+zip"}, {"OEBPS/x.xhtml", "<p/>"}});
  EXPECT_EQ(zip.bytes.substr(30, 8), "mimetype");
  // The name ends at 30 + 8 = 38, and the data can start there only if the local header has no
  // extra field. Its 20 bytes end at 58, where the next header is expected.
  EXPECT_EQ(zip.bytes.substr(38, 20), "application/epub+zip");
  EXPECT_EQ(le::get16(zip.bytes, 8), 0u);  // method: stored
  // The second local header follows right after the first entry's data.
  EXPECT_EQ(le::get32(zip.bytes, 58), 0x04034B50u);
}

TEST(ZipStore, NonAsciiNameCountsBytesAndLeavesUtf8FlagOff) {
  const std::string name = "Chapitres/été ☂.txt";  // 19 characters, 24 bytes
  const ZipArchive zip = zipStore({{name, "x"}});
  EXPECT_EQ(le::get16(zip.bytes, 6), 0u);  // general purpose flags
  // The length field must count bytes, as size() does, not characters; otherwise a reader would
  // start the data inside the name.
  EXPECT_EQ(le::get16(zip.bytes, 26), name.size());
  EXPECT_EQ(zip.bytes.substr(30, name.size()), name);
  // Skips the local header, the name and the single data byte.
  const std::size_t central = 30 + name.size() + 1;
  EXPECT_EQ(le::get16(zip.bytes, central + 8), 0u);
  EXPECT_EQ(le::get16(zip.bytes, central + 28), name.size());
}

TEST(ZipStore, CentralDirectoryPointsAtEachLocalHeader) {
  const std::vector<ZipEntry> entries = {{"one", "1"}, {"two/2", "22"}, {"three", ""}};
  const std::string bytes = zipStore(entries).bytes;
  const std::size_t end = bytes.size() - 22;
  EXPECT_EQ(le::get16(bytes, end + 8), 3u);
  EXPECT_EQ(le::get16(bytes, end + 10), 3u);
  std::size_t at = le::get32(bytes, end + 16);
  // The directory must run right up to the end record, with no gap.
  EXPECT_EQ(le::get32(bytes, end + 12), end - at);
  std::size_t expectedOffset = 0;
  for (const ZipEntry& e : entries) {
    ASSERT_EQ(le::get32(bytes, at), 0x02014B50u);
    EXPECT_EQ(le::get32(bytes, at + 42), expectedOffset);
    EXPECT_EQ(le::get32(bytes, at + 16), crc32(e.data));
    // The expected offsets are 0, then 30 + 3 + 1 = 34, then 34 + 30 + 5 + 2 = 71.
    expectedOffset += 30 + e.name.size() + e.data.size();
    at += 46 + e.name.size();
  }
}

TEST(ZipStore, ReaderGetsEveryEntryBack) {
  std::string big(100000, '\0');
  // 7919 and 251 share no factor, so the bytes pass through all values from 0 to 250 before
  // repeating. That includes zero bytes and bytes above 0x7F.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 % 251);
  const std::vector<ZipEntry> entries = {{"mimetype", "application/epub+zip"}, {"empty", ""}, {"big.bin", big}};
  const std::string bytes = zipStore(entries).bytes;
  for (const ZipEntry& e : entries) {
    const auto read = unzipEntry(bytes, e.name);
    ASSERT_TRUE(read.ok()) << e.name << ": " << testing::errorOf(read);
    EXPECT_EQ(read.value(), e.data);
  }
}

}  // namespace
}  // namespace tessaryn::publishing
