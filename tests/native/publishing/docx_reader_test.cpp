/*
 * Checks how parseDocx turns the XML of a Word document into a flat list of paragraphs, each with
 * its trimmed text and a heading level, 0 for body text. Small helpers build the XML and unwrap
 * the result, so most tests compare one whole list with another. The later tests feed it hostile,
 * broken or huge input, where the parser must keep what it can or return a clear error. The rule
 * that maps style names to levels is also tested by itself through styleLevel.
 */
#include <gtest/gtest.h>

#include "manuscript.h"
#include "manuscript/style_level.h"
#include "test_support.h"

namespace tessaryn::publishing {
namespace {

using Paras = std::vector<Paragraph>;

std::string document(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "</w:body></w:document>";
}

// The text goes in unescaped, which lets tests pass entities, character references and raw bytes.
// An empty style leaves out the paragraph properties altogether.
std::string para(const std::string& style, const std::string& text) {
  const std::string pPr = style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
  return "<w:p>" + pPr + "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// A parse error marks the test as failed but does not stop it; the caller then gets an empty list.
// Tests that expect an error call parseDocx directly.
Paras parse(const std::string& xml) {
  auto result = parseDocx(xml);
  EXPECT_TRUE(result.ok()) << testing::errorOf(result);
  return result.ok() ? result.value() : Paras{};
}

// An identifier containing "heading", "title" or "titre", in any case, is a heading. Its level is
// a digit from 1 to 6 found after the word, even with other characters between, and 1 if there is
// none: "Heading-2" gives 2, "Heading7" gives 1. In "title7heading3" the 7 is out of range and the
// 3 counts. Heading words of other languages give 0.
TEST(StyleLevel, StyleIdentifiers) {
  const struct {
    const char* id;
    int level;
  } cases[] = {
      {"Heading1", 1},   {"Heading2", 2},       {"heading 3", 3},  {"Titre1", 1},       {"Titre2", 2},
      {"TITRE6", 6},     {"Title", 1},          {"Subtitle", 1},   {"Heading7", 1},     {"Heading0", 1},
      {"Heading17", 1},  {"Heading-2", 2},      {"Titreàlaune4", 4}, {"TOCHeading", 1}, {"Heading", 1},
      {"title7heading3", 3}, {"Überschrift1", 0}, {"Kop2", 0},     {"Normal", 0},       {"", 0},
      {"BodyText", 0},   {"Otsikko1", 0},       {"Titolo2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(styleLevel(c.id), c.level) << c.id;
}

TEST(ParseDocx, LevelsComeFromTheParagraphStyleOnly) {
  const Paras got = parse(document(
      para("Heading1", "Partie") + para("Titre2", "Chapitre") + para("", "Corps") + para("Überschrift1", "Kapitel") +
      // An outline level without a heading style is not looked at.
      "<w:p><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:r><w:t>Contour</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/><w:outlineLvl w:val=\"5\"/></w:pPr><w:r><w:t>Deux</w:t></w:r></w:p>"));
  EXPECT_EQ(got, (Paras{{"Partie", 1}, {"Chapitre", 2}, {"Corps", 0}, {"Kapitel", 0}, {"Contour", 0}, {"Deux", 2}}));
}

TEST(ParseDocx, NestedParagraphsCountTwice) {
  // A text box inside a paragraph: the outer paragraph has no style of its
  // own, so the first style inside it (the inner one's) decides.
  const std::string textBox =
      "<w:r><w:pict><w:txbxContent>" + para("Titre3", "Encadré") + "</w:txbxContent></w:pict></w:r>";
  const Paras got = parse(document("<w:p><w:r><w:t>Avant </w:t></w:r>" + textBox + "<w:r><w:t> après</w:t></w:r></w:p>" +
                                   "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + textBox + "</w:p>" +
                                   "<w:tbl><w:tr><w:tc>" + para("", "Cellule") + "</w:tc></w:tr></w:tbl>"));
  // Outer paragraphs come before the ones nested in them. In the second pair the outer paragraph
  // has its own Heading1, so the same boxed text appears once at level 1 and once at level 3.
  EXPECT_EQ(got, (Paras{{"Avant Encadré après", 3},
                        {"Encadré", 3},
                        {"Encadré", 1},
                        {"Encadré", 3},
                        {"Cellule", 0}}));
}

// Tabs and line breaks add nothing, so "Un" and "deux" join up, and deleted text and field codes
// are skipped. Trimming covers the no-break space as well. Paragraphs left without text stay in
// the list.
TEST(ParseDocx, OnlyTextElementsCount) {
  const Paras got = parse(document(
      "<w:p><w:r><w:t>Un</w:t><w:tab/><w:t>deux</w:t><w:br/><w:delText>effacé</w:delText>"
      "<w:instrText> PAGE </w:instrText><w:t xml:space=\"preserve\"> </w:t><w:t>trois</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>  \xC2\xA0</w:t></w:r></w:p>"
      "<w:p><w:r><w:t xml:space=\"preserve\">  marges\t</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>&amp;&lt;&#233;&#x1F600;<![CDATA[<brut>]]></w:t></w:r></w:p>"
      "<w:p/>"));
  EXPECT_EQ(got, (Paras{{"Undeux trois", 0}, {"", 0}, {"marges", 0}, {"&<é😀<brut>", 0}, {"", 0}}));
}

TEST(ParseDocx, NamesAreMatchedAsWritten) {
  // Another prefix bound to the same namespace is not "w:p".
  const Paras got = parse(
      "<ns0:document xmlns:ns0=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><ns0:body>"
      "<ns0:p><ns0:r><ns0:t>invisible</ns0:t></ns0:r></ns0:p><W:P><w:t>non plus</w:t></W:P></ns0:body></ns0:document>");
  EXPECT_TRUE(got.empty());
}

// The nested entities would grow to 10 × 10 × 10 = 1000 letters, so the limit of 10 bytes below
// catches even one level of expansion. "root:" would show that the external file had been read.
TEST(ParseDocx, LoadsNoEntityOrDocumentType) {
  const Paras got = parse(
      "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY ext SYSTEM \"file:///etc/passwd\">"
      "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
      "<w:document><w:body><w:p><w:r><w:t>[&ext;]</w:t></w:r></w:p><w:p><w:r><w:t>&c;</w:t></w:r></w:p>"
      "</w:body></w:document>");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text.find("root:"), std::string::npos);
  EXPECT_LT(got[1].text.size(), 10u);  // "&c;" is never expanded
}

TEST(ParseDocx, BrokenXmlKeepsWhatCameBefore) {
  const std::string whole = document(para("Heading1", "Titre") + para("", "Premier") + para("", "Second"));
  // Cuts the input after "Sec", inside an open paragraph, which is still delivered with the text
  // read so far.
  const std::size_t cut = whole.find("Second") + 3;
  EXPECT_EQ(parse(whole.substr(0, cut)), (Paras{{"Titre", 1}, {"Premier", 0}, {"Sec", 0}}));
  // A fault in the middle: paragraphs after it are not read.
  const std::string bad = document(para("", "Un") + "<w:p><w:r><w:t>De</w:x></w:r></w:p>" + para("", "Trois"));
  const Paras got = parse(bad);
  // Whether the paragraph holding the fault is delivered is left open; only the one before it and
  // the absence of the one after it are fixed.
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got[0], (Paragraph{"Un", 0}));
  for (const auto& p : got) EXPECT_NE(p.text, "Trois");
  EXPECT_TRUE(parse("pas du XML du tout").empty());
  EXPECT_TRUE(parse("").empty());
}

// The lone byte E9 becomes one U+FFFD. The surrogate reference becomes three, one for each byte of
// its three-byte form.
TEST(ParseDocx, IllFormedUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(parse(document(para("", "caf\xE9"))), (Paras{{"caf\xEF\xBF\xBD", 0}}));
  EXPECT_EQ(parse(document(para("", "&#xD800;x"))), (Paras{{"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx", 0}}));
}

// A parser that called itself once per level would run out of stack at this depth.
TEST(ParseDocx, DeepNestingDoesNotExhaustTheStack) {
  std::string xml = "<w:document><w:body>";
  const int depth = 200000;
  for (int i = 0; i < depth; ++i) xml += "<w:sdt>";
  xml += para("Heading2", "Profond");
  for (int i = 0; i < depth; ++i) xml += "</w:sdt>";
  xml += "</w:body></w:document>";
  EXPECT_EQ(parse(xml), (Paras{{"Profond", 2}}));
}

TEST(ParseDocx, TooManyElementsIsAClearError) {
  std::string xml = "<w:document><w:body>";
  // Each "<a/>" is 4 bytes, about 17 MB in all; reserving it up front avoids repeated copying
  // while the string grows.
  xml.reserve(4'300'000 * 4);
  for (int i = 0; i < 4'300'000; ++i) xml += "<a/>";
  xml += "</w:body></w:document>";
  EXPECT_EQ(testing::errorOf(parseDocx(xml)), "documentTooLarge");
}

}  // namespace
}  // namespace tessaryn::publishing
