// Books never carry a character XML 1.0 forbids, whatever the author's text
// holds, and U+000B reads as a line break where the format has one.
#include <gtest/gtest.h>

#include <cstdint>

#include "archive_entries.h"
#include "book.h"
#include "test_support.h"
#include "text/xml_escape.h"

namespace tessaryn::publishing {
namespace {

using testing::localEntries;

// The first character outside XML 1.0's Char production, as "U+XXXX at N",
// or "" when every character may appear in an XML document.
std::string firstForbidden(std::string_view s) {
  // i advances by whole characters, so a reported position is the byte offset of a lead byte.
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = b;
    // The lead byte gives the length. 0x80 to 0xC1 give 0, which covers stray continuation bytes
    // and the two leads, C0 and C1, that could only begin overlong forms.
    std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return "ill-formed UTF-8 at " + std::to_string(i);
    if (n > 1) {
      // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4
      // bytes. For E2 98 82 the value goes from 0x2 to 0x98 to 0x2602.
      cp = b & (0x7Fu >> n);
      for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    }
    // The gaps between the ranges shut out the surrogates D800 to DFFF as well as U+FFFE and
    // U+FFFF. U+007F is allowed.
    const bool ok = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                    (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
    if (!ok) return "U+" + std::to_string(cp) + " at " + std::to_string(i);
    i += n;
  }
  return "";
}

// Every control character XML forbids, U+FFFE, U+FFFF and a stray byte.
const std::string kForbidden = std::string("\x01\x02\x08\x0C\x0E\x1F", 6) + std::string(1, '\0') +
                               "\xEF\xBF\xBE\xEF\xBF\xBF";

TEST(XmlText, LeavesOutWhatXmlForbidsAndMapsTheVerticalTab) {
  // The two expected columns differ in two ways: escaped has entities and a break element for
  // U+000B, while text keeps markup characters as they are and puts a space there.
  const struct {
    const char* what;
    std::string in;
    std::string escaped;  // appendEscaped with "<br/>" for U+000B
    std::string text;     // xmlText
  } cases[] = {
      {"plain text and escapes", "a & <b> \"c\" l'été", "a &amp; &lt;b&gt; &quot;c&quot; l'été",
       "a & <b> \"c\" l'été"},
      {"forbidden controls dropped", "x" + kForbidden + "y", "xy", "xy"},
      {"tab, line feed, carriage return kept", "a\tb\nc\rd", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"vertical tab is a line break", "un\x0B" "deux", "un<br/>deux", "un deux"},
      {"ill-formed UTF-8 replaced", "a\xFF" "b\xED\xA0\x80", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"characters beside the forbidden ones stay", "\xEF\xBF\xBD\xEF\xBF\xBC\xF0\x9F\x98\x80\x7F",
       "\xEF\xBF\xBD\xEF\xBF\xBC\xF0\x9F\x98\x80\x7F", "\xEF\xBF\xBD\xEF\xBF\xBC\xF0\x9F\x98\x80\x7F"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendEscaped(out, c.in, "<br/>");
    EXPECT_EQ(out, c.escaped) << c.what;
    EXPECT_EQ(xmlText(c.in), c.text) << c.what;
    EXPECT_EQ(firstForbidden(out), "") << c.what;
  }
  // xesc is given no break markup, so U+000B becomes a space, while U+0001 disappears without
  // leaving one.
  EXPECT_EQ(xesc("titre\x0Bsuite\x01"), "titre suite");
}

TEST(XmlText, MarkupKeepsItsTagsAndBreaksLinesOnlyBetweenThem) {
  std::string out;
  // Inside a tag the vertical tab becomes a space, since a break element within an attribute value
  // would spoil the markup. Outside tags it becomes a break, even between two paragraphs. The tags
  // themselves pass through unescaped.
  appendMarkup(out, "<p class=\"a\x0B" "b\">un\x0B" "deux\x01</p>\x0B<p>" + kForbidden + "</p>");
  EXPECT_EQ(out, "<p class=\"a b\">un<br/>deux</p><br/><p></p>");
}

// The raw strings keep the backslash escapes as plain text, so the forbidden characters come into
// being only when the JSON is parsed, past any check on the input bytes.
std::string bookJson(const std::string& format) {
  // \u escapes as the page's JSON writer sends them.
  const std::string title = R"("Nuit\u0001 \u000b& jour\uffff")";
  // An EPUB takes chapters of ready-made XHTML and the other formats take typed blocks, so the
  // characters reach the book by different routes.
  if (format == "epub")
    return R"({"format":"epub","title":)" + title + R"(,"author":"\u0008A\u001futeur","chapters":[)"
           R"({"title":"\u0002","xhtml":"<h1>Un\u000bdeux</h1><p class=\"x\">ligne\u000bsuivante\u0000\u000c</p>"}]})";
  return R"({"format":")" + format + R"(","title":)" + title + R"(,"author":"\u0008A","blocks":[)"
         R"({"t":"title","x":)" + title + R"(},{"t":"h1","x":"Chapitre\u000bI"},)"
         R"({"t":"p","runs":[{"t":"un\u000bdeux\u0003","b":true,"i":false},{"t":"\ufffe fin","b":false,"i":true}]}]})";
}

TEST(XmlText, EveryPartOfEveryBookIsXml) {
  // In the OPF title U+0001 and U+FFFF vanish and U+000B becomes a space next to the one already
  // there, hence the two spaces after Nuit. The chapter title is U+0002 alone, so nothing is left
  // of it and "Sans titre" stands in.
  const struct {
    const char* format;
    const char* part;
    std::vector<std::string> expected;
  } cases[] = {
      {"epub", "OEBPS/c0-livre.xhtml", {"<title>Sans titre</title>", "<h1>Un<br/>deux</h1>", "ligne<br/>suivante</p>"}},
      {"epub", "OEBPS/content.opf", {"<dc:title>Nuit  &amp; jour</dc:title><dc:creator>Auteur</dc:creator>"}},
      {"epub", "OEBPS/nav.xhtml", {">Sans titre</a>"}},
      {"docx", "word/document.xml",
       {"Chapitre</w:t><w:br/><w:t xml:space=\"preserve\">I</w:t>",
        "<w:t xml:space=\"preserve\">un</w:t><w:br/><w:t xml:space=\"preserve\">deux</w:t>",
        "<w:t xml:space=\"preserve\">Nuit </w:t><w:br/><w:t xml:space=\"preserve\">&amp; jour</w:t>"}},
      {"odt", "content.xml",
       {">Chapitre<text:line-break/>I</text:h>", ">un<text:line-break/>deux</text:span>",
        "<text:span text:style-name=\"Ti\"> fin</text:span>"}},
  };
  for (const auto& c : cases) {
    auto book = writeBook(bookJson(c.format), {"urn:uuid:1", "2026-01-01T00:00:00Z"});
    ASSERT_TRUE(book.ok()) << testing::errorOf(book);
    // Without this flag a book that lacks the part would pass, because its expected fragments
    // would never be looked for.
    bool seen = false;
    for (const auto& entry : localEntries(book.value().bytes)) {
      // This check comes before the name filter so that it covers every entry listed, not just the
      // part the case names.
      EXPECT_EQ(firstForbidden(entry.data), "") << c.format << " " << entry.name;
      if (entry.name != c.part) continue;
      seen = true;
      for (const auto& want : c.expected) EXPECT_NE(entry.data.find(want), std::string::npos) << c.part << ": " << want;
    }
    EXPECT_TRUE(seen) << c.part;
  }
}

}  // namespace
}  // namespace tessaryn::publishing
