/*
 * Feeds in-memory archives to readDocParas and compares the paragraphs it returns, each a text
 * with a heading level, or the logged error text. The file name decides which part of the archive
 * is read, so the tests pair names with archives that hold both parts, one part or none. A last
 * test passes books made by writeBook back through the reader.
 */
#include <gtest/gtest.h>

#include "book.h"
#include "manuscript.h"
#include "test_support.h"
#include "zip/zip_store.h"
#include "zip_builder.h"

namespace tessaryn::publishing {
namespace {

using Paras = std::vector<Paragraph>;
using testing::buildZip;
using testing::errorOf;

const std::string kDocx =
    "<w:document><w:body><w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Word</w:t></w:r></w:p>"
    "</w:body></w:document>";
const std::string kOdt = "<office:document-content><text:h text:outline-level=\"2\">OpenDocument</text:h>"
                         "</office:document-content>";

// The two parts differ in text and level, so the result shows which one was read. Only a ".odt"
// ending, in either case, selects content.xml. A bare "odt" without the dot and an empty name both
// fall back to word/document.xml.
TEST(ReadDocParas, FileNameChoosesThePart) {
  const std::string both = buildZip({{{"word/document.xml", kDocx, true}, {"content.xml", kOdt, true}}});
  const struct {
    const char* name;
    Paras expected;
  } cases[] = {
      {"roman.docx", {{"Word", 1}}},
      {"roman.odt", {{"OpenDocument", 2}}},
      {"roman.ODT", {{"OpenDocument", 2}}},
      {"roman.doc", {{"Word", 1}}},
      {"odt", {{"Word", 1}}},
      {"", {{"Word", 1}}},
  };
  for (const auto& c : cases) {
    const auto got = readDocParas(c.name, both);
    ASSERT_TRUE(got.ok()) << c.name << ": " << errorOf(got);
    EXPECT_EQ(got.value(), c.expected) << c.name;
  }
}

TEST(ReadDocParas, FailuresCarryTheArchiveMessages) {
  const std::string odtOnly = buildZip({{{"content.xml", kOdt}}});
  const std::string docxOnly = buildZip({{{"word/document.xml", kDocx}}});
  const std::string movedDocument = buildZip({{{"word/document2.xml", kDocx}}});
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"roman.doc", "{\\rtf1 Ceci est un vieux document Word, pas une archive ZIP.}", "archiveUnreadable"},
      {"roman.docx", "", "archiveUnreadable"},
      {"roman.docx", odtOnly, "archiveEntryMissing (word/document.xml)"},
      {"roman.docx", movedDocument, "archiveEntryMissing (word/document.xml)"},
      {"roman.odt", docxOnly, "archiveEntryMissing (content.xml)"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(readDocParas(c.name, c.bytes)), c.message) << c.name;
}

TEST(ReadDocParas, ReadsBackTheBooksItWrites) {
  // Completes the JSON object opened in each writeBook call, so both formats get identical blocks.
  // The runs "Il " and "pleut" must come back joined as one paragraph.
  const std::string blocks =
      R"("blocks":[{"t":"title","x":"Le Titre"},{"t":"author","x":"Moi"},{"t":"h1","x":"Acte I"},)"
      R"({"t":"h2","x":"Scène 1"},{"t":"p","runs":[{"t":"Il ","b":false,"i":false},{"t":"pleut","b":true,"i":true}]}]})";
  const auto docx = writeBook(R"({"format":"docx","title":"Le Titre",)" + blocks);
  const auto odt = writeBook(R"({"format":"odt","title":"Le Titre",)" + blocks);
  ASSERT_TRUE(docx.ok() && odt.ok());
  // Both books name their headings by style, so both come back with the same levels.
  EXPECT_EQ(readDocParas(docx.value().fileName, docx.value().bytes).value(),
            (Paras{{"Le Titre", 1}, {"Moi", 0}, {"Acte I", 1}, {"Scène 1", 2}, {"Il pleut", 0}}));
  EXPECT_EQ(readDocParas(odt.value().fileName, odt.value().bytes).value(),
            (Paras{{"Le Titre", 1}, {"Moi", 0}, {"Acte I", 1}, {"Scène 1", 2}, {"Il pleut", 0}}));
}

}  // namespace
}  // namespace tessaryn::publishing
