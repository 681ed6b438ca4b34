/*
 * Checks how a download gets its name and reaches the disk. sanitizeFileName reduces a suggested
 * name to one usable file name, and saveUnique writes the bytes under that name or the next free
 * numbered one. The tests that write use a TempDir each, so numbering starts afresh in every one.
 */
#include "downloads.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using tessaryn::host::sanitizeFileName;
using tessaryn::host::saveUnique;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("tessaryn-dl-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Downloads, SanitizesSuggestedNames) {
  // Slash and backslash both separate folders, whatever the platform. Leading dots and control
  // characters are dropped, a byte that is not UTF-8 becomes U+FFFD, and a name with nothing left
  // becomes "fichier".
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"roman.json", "roman.json"},
      {"../../etc/passwd", "passwd"},
      {"dossier\\fichier.epub", "fichier.epub"},
      {".bashrc", "bashrc"},
      {"", "fichier"},
      {"..", "fichier"},
      {"/", "fichier"},
      {"a\nb\tc.odt", "abc.odt"},
      {"Les Misérables.docx", "Les Misérables.docx"},
      {"bad\xFFname.json", "bad\xEF\xBF\xBDname.json"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizeFileName(c.in), c.out) << c.in;
}

TEST(Downloads, LongNamesKeepTheirExtensionAndWholeCharacters) {
  std::string name;
  // Each é takes two bytes, so the name has 300 + 5. Keeping ".epub" within 200 leaves 195 for the
  // rest, an odd number: a cut made by bytes alone would split an é.
  for (int i = 0; i < 150; ++i) name += "é";
  name += ".epub";
  auto out = sanitizeFileName(name);
  EXPECT_LE(out.size(), 200u);
  EXPECT_TRUE(out.ends_with(".epub"));
  EXPECT_TRUE(g_utf8_validate(out.c_str(), -1, nullptr));
}

TEST(Downloads, NeverOverwrites) {
  TempDir dir;
  auto a = saveUnique(dir.path, "livre.epub", "one");
  auto b = saveUnique(dir.path, "livre.epub", "two");
  auto c = saveUnique(dir.path, "livre.epub", "three");
  auto d = saveUnique(dir.path, "sans-extension", "four");
  auto e = saveUnique(dir.path, "sans-extension", "five");
  ASSERT_TRUE(a && b && c && d && e);
  EXPECT_EQ(a.value().filename(), "livre.epub");
  // Numbering starts at 2 and goes before the extension; a name without one gets it at the end.
  EXPECT_EQ(b.value().filename(), "livre (2).epub");
  EXPECT_EQ(c.value().filename(), "livre (3).epub");
  EXPECT_EQ(e.value().filename(), "sans-extension (2)");
  // Read after the later saves, so this also shows that they left the first file alone.
  EXPECT_EQ(readAll(a.value()), "one");
  EXPECT_EQ(readAll(c.value()), "three");
}

TEST(Downloads, BinaryContentIsWrittenAsIs) {
  TempDir dir;
  // The length is given because the content holds zero bytes, at which a plain literal would end.
  std::string bytes("PK\x03\x04\0\0\xFF", 7);
  auto r = saveUnique(dir.path, "x.zip", bytes);
  ASSERT_TRUE(r);
  EXPECT_EQ(readAll(r.value()), bytes);
}

TEST(Downloads, CreatesAMissingFolderAndReportsAnUnwritableOne) {
  TempDir dir;
  auto nested = dir.path / "Téléchargements";
  EXPECT_TRUE(saveUnique(nested, "a.json", "{}"));
  // A folder that is a file cannot take anything.
  auto blocked = dir.path / "file";
  std::ofstream(blocked) << "x";
  // A file in the folder's place fails whatever rights the test runs with, which a read-only
  // folder would not for root. The error names the folder, not the file to be saved.
  auto r = saveUnique(blocked, "a.json", "{}");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error().code, tessaryn::ErrorCode::cannotWriteFolder) << r.error();
  EXPECT_EQ(r.error().detail, blocked.string());
}

TEST(Downloads, OnlyWholeFilesEverCarryTheirName) {
  TempDir dir;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(saveUnique(dir.path, "livre.pdf", std::string(100000, 'x')).ok());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) names.push_back(entry.path().filename());
  // A directory is listed in no particular order. After sorting, the numbered names come first
  // because a space sorts before a dot.
  std::sort(names.begin(), names.end());
  // The full list is compared, so a temporary file left behind by a save would fail the test.
  EXPECT_EQ(names, (std::vector<std::string>{"livre (2).pdf", "livre (3).pdf", "livre.pdf"}));
  EXPECT_EQ(std::filesystem::file_size(dir.path / "livre (3).pdf"), 100000u);
}
