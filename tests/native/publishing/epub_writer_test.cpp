/*
 * Writes small books with writeEpub, reads the archives back through localEntries and compares
 * entry names, order and contents with literal text. The fixed kStamp supplies the identifier and
 * the time, which would otherwise differ between exports. smallBook carries characters that need
 * escaping and two chapters with the same title, so the output shows both the escaping and how
 * file names stay distinct. freshEpubStamp and chapterFile are then tested on their own.
 */
#include <gtest/gtest.h>

#include <regex>

#include "archive_entries.h"
#include "book_model.h"
#include "epub/epub_writer.h"
#include "test_support.h"

namespace tessaryn::publishing {
namespace {

using testing::localEntries;

// Both values are repeated in the expected content.opf below, and the identifier also in toc.ncx,
// so a change here has to be made there too.
const EpubStamp kStamp{"urn:uuid:0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b", "2026-03-04T05:06:07Z"};

BookModel smallBook() {
  BookModel book;
  book.title = "Nuit & \"Jour\"";
  book.author = "L'auteur <anonyme>";
  // Chapter titles are plain text, while the second member is finished XHTML that goes into the
  // page as it is. The title is also repeated as an h1 in that markup, because the writer adds no
  // heading of its own.
  book.chapters = {{"L'Été", "<p class=\"sec\">Chapitre I</p>\n<h1>L'Été</h1>\n<p>Il pleut.</p>"},
                   {"L'Été", "<h1>L'Été</h1>\n<p>Encore.</p>"}};
  return book;
}

// The other tests pick parts by index, so this order is what makes entries[4] the first chapter
// and the last entry the package file. Method 0 means stored: the data can be compared directly,
// and EPUB requires it for the mimetype entry.
TEST(EpubWriter, EntriesInOrderAllStored) {
  const auto entries = localEntries(writeEpub(smallBook(), kStamp).bytes);
  const std::vector<std::string> expected = {"mimetype",          "META-INF/container.xml",    "OEBPS/style.css",
                                             "OEBPS/title.xhtml", "OEBPS/c0-l-ete.xhtml",      "OEBPS/c1-l-ete.xhtml",
                                             "OEBPS/nav.xhtml",   "OEBPS/toc.ncx",             "OEBPS/content.opf"};
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i]);
    EXPECT_EQ(entries[i].method, 0u) << entries[i].name;
  }
  EXPECT_EQ(entries[0].data, "application/epub+zip");
}

TEST(EpubWriter, EveryPartByteForByte) {
  const auto entries = localEntries(writeEpub(smallBook(), kStamp).bytes);
  ASSERT_EQ(entries.size(), 9u);
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  // Opening shared by the title page and the chapter pages. nav.xhtml is spelled out in full below
  // because it adds the epub namespace and puts lang before xml:lang.
  const std::string page = head + "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"fr\" lang=\"fr\">";
  const std::string links = "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/></head><body>";

  EXPECT_EQ(entries[1].data,
            head + "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                   "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                   "</rootfiles></container>");
  // Only the two ends of the style sheet and its being a single line are fixed, so rules in the
  // middle can change without touching this test.
  EXPECT_TRUE(entries[2].data.starts_with("body{font-family:serif;line-height:1.5;margin:1em}h1{page-break-before"));
  EXPECT_TRUE(entries[2].data.ends_with("p.el-dida{font-style:italic;text-indent:0;margin:.2em 0}"));
  EXPECT_EQ(entries[2].data.find('\n'), std::string::npos);
  // Ampersands, double quotes and angle brackets are escaped in element text, but the apostrophe
  // in "L'auteur" stays as it is.
  EXPECT_EQ(entries[3].data,
            page + "<head><meta charset=\"utf-8\"/><title>Nuit &amp; &quot;Jour&quot;</title>" + links +
                "<h1 style=\"text-align:center;margin-top:3em\">Nuit &amp; &quot;Jour&quot;</h1>"
                "<p style=\"text-align:center;text-indent:0\">L'auteur &lt;anonyme&gt;</p></body></html>");
  // The chapter title appears only in the head. The body is the chapter's markup unchanged, line
  // breaks included, with no escaping.
  EXPECT_EQ(entries[4].data, page + "<head><meta charset=\"utf-8\"/><title>L'Été</title>" + links +
                                 "<p class=\"sec\">Chapitre I</p>\n<h1>L'Été</h1>\n<p>Il pleut.</p></body></html>");
  EXPECT_EQ(entries[6].data,
            head + "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                   "xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"fr\" xml:lang=\"fr\"><head><meta "
                   "charset=\"utf-8\"/><title>Sommaire</title></head><body><nav epub:type=\"toc\" id=\"toc\">"
                   "<h1>Sommaire</h1><ol><li><a href=\"c0-l-ete.xhtml\">L'Été</a></li>"
                   "<li><a href=\"c1-l-ete.xhtml\">L'Été</a></li></ol></nav></body></html>");
  // Point ids count from 0 like the file names, while playOrder counts from 1, so chapter 0 is n0
  // with playOrder 1. The dtb:uid value must equal the dc:identifier in content.opf, since readers
  // use it to match the two files.
  EXPECT_EQ(entries[7].data,
            head + "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><head><meta "
                   "name=\"dtb:uid\" content=\"urn:uuid:0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b\"/></head>"
                   "<docTitle><text>Nuit &amp; &quot;Jour&quot;</text></docTitle><navMap>"
                   "<navPoint id=\"n0\" playOrder=\"1\"><navLabel><text>L'Été</text></navLabel>"
                   "<content src=\"c0-l-ete.xhtml\"/></navPoint>"
                   "<navPoint id=\"n1\" playOrder=\"2\"><navLabel><text>L'Été</text></navLabel>"
                   "<content src=\"c1-l-ete.xhtml\"/></navPoint></navMap></ncx>");
  // unique-identifier refers to the id of dc:identifier, and the spine refers to manifest ids, so
  // renaming an id on one side alone breaks the package. The spine sets the reading order: title
  // page first, then the chapters. nav.xhtml is listed in the manifest but not in the spine, so it
  // is not a page of the reading flow.
  EXPECT_EQ(entries[8].data,
            head + "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"bookid\">"
                   "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                   "<dc:identifier id=\"bookid\">urn:uuid:0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b</dc:identifier>"
                   "<dc:title>Nuit &amp; &quot;Jour&quot;</dc:title><dc:creator>L'auteur &lt;anonyme&gt;</dc:creator>"
                   "<dc:language>fr</dc:language><meta property=\"dcterms:modified\">2026-03-04T05:06:07Z</meta>"
                   "</metadata><manifest>"
                   "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
                   "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                   "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>"
                   "<item id=\"title\" href=\"title.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"c0\" href=\"c0-l-ete.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"c1\" href=\"c1-l-ete.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "</manifest><spine toc=\"ncx\"><itemref idref=\"title\"/><itemref idref=\"c0\"/>"
                   "<itemref idref=\"c1\"/></spine></package>");
}

// A title of one space counts as blank, just like an empty one. The defaults differ by place:
// "livre" in the file name, "Sans titre" for the chapter, "Mon livre" and "Auteur" in the
// metadata. With one chapter there are 8 entries instead of 9, which moves the navigation page to
// index 5 and content.opf to index 7.
TEST(EpubWriter, BlankTitlesTakeDefaultsWhereReadersNeedText) {
  BookModel book;
  book.title = " ";
  book.author = "";
  book.chapters = {{"", "<h1></h1>"}};
  const auto entries = localEntries(writeEpub(book, kStamp).bytes);
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[4].name, "OEBPS/c0-livre.xhtml");
  EXPECT_NE(entries[4].data.find("<title>Sans titre</title>"), std::string::npos);
  EXPECT_NE(entries[4].data.find("<body><h1></h1></body>"), std::string::npos);  // the page's own markup stays
  EXPECT_NE(entries[5].data.find("<a href=\"c0-livre.xhtml\">Sans titre</a>"), std::string::npos);
  EXPECT_NE(entries[7].data.find("<dc:title>Mon livre</dc:title><dc:creator>Auteur</dc:creator>"), std::string::npos);
}

TEST(EpubWriter, FreshStampsAreUuidsAndUtcSeconds) {
  const EpubStamp a = freshEpubStamp();
  const EpubStamp b = freshEpubStamp();
  // The fixed 4 is the UUID version for random identifiers, and [89ab] is the standard variant
  // digit.
  const std::regex uuid("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(a.bookId, uuid)) << a.bookId;
  EXPECT_NE(a.bookId, b.bookId);
  // regex_match has to cover the whole string, so fractions of a second or a numeric offset in
  // place of Z would fail.
  EXPECT_TRUE(std::regex_match(a.modified, std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z")))
      << a.modified;
}

// The index is written without padding and keeps names unique when titles are equal or empty. The
// title part follows the same rules as book file names, including the "livre" fallback.
TEST(EpubWriter, ChapterFileNames) {
  EXPECT_EQ(chapterFile(0, "Prologue"), "c0-prologue.xhtml");
  EXPECT_EQ(chapterFile(12, ""), "c12-livre.xhtml");
  EXPECT_EQ(chapterFile(3, "Chapitre I"), "c3-chapitre-i.xhtml");
}

}  // namespace
}  // namespace tessaryn::publishing
