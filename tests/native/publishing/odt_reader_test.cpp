/*
 * Runs parseOdt on small document bodies and compares the trimmed text and level of the paragraphs
 * it returns. content adds the root element and its namespaces, and parse unwraps the result,
 * recording a failure and returning an empty list on error. Levels come from text:h, while a
 * text:p has level 0 even when its style is a heading style.
 */
#include <gtest/gtest.h>

#include "manuscript.h"
#include "test_support.h"

namespace tessaryn::publishing {
namespace {

using Paras = std::vector<Paragraph>;

std::string content(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
         body + "</office:text></office:body></office:document-content>";
}

Paras parse(const std::string& xml) {
  auto result = parseOdt(xml);
  EXPECT_TRUE(result.ok()) << testing::errorOf(result);
  return result.ok() ? result.value() : Paras{};
}

// A missing, non-numeric, zero or negative level becomes 1. A leading space is accepted, and 10 is
// kept as it is, unlike Word style names, where only digits up to 6 count.
TEST(ParseOdt, HeadingLevels) {
  const Paras got = parse(content(
      "<text:h text:outline-level=\"2\">Deux</text:h>"
      "<text:h>Sans niveau</text:h>"
      "<text:h text:outline-level=\"0\">Zéro</text:h>"
      "<text:h text:outline-level=\"abc\">Pas un nombre</text:h>"
      "<text:h text:outline-level=\"-3\">Négatif</text:h>"
      "<text:h text:outline-level=\" 4\">Quatre</text:h>"
      "<text:h text:outline-level=\"10\">Dix</text:h>"
      "<text:p text:style-name=\"Heading_20_1\">Paragraphe stylé</text:p>"));
  EXPECT_EQ(got, (Paras{{"Deux", 2},
                        {"Sans niveau", 1},
                        {"Zéro", 1},
                        {"Pas un nombre", 1},
                        {"Négatif", 1},
                        {"Quatre", 4},
                        {"Dix", 10},
                        {"Paragraphe stylé", 0}}));
}

// A footnote's text is counted inside the paragraph that holds it and again as a paragraph of its
// own. text:s stands for three spaces here but adds none, and tabs and line breaks add nothing
// either, hence "abcd". The space before "en" stays because it is literal text.
TEST(ParseOdt, AllTextOfTheSubtreeNestedParagraphsIncluded) {
  const Paras got = parse(content(
      "<text:p>Corps<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
      "<text:note-body><text:p>La note.</text:p></text:note-body></text:note> suite</text:p>"
      "<text:p>a<text:s text:c=\"3\"/>b<text:tab/>c<text:line-break/>d <text:span>en <text:a>lien</text:a></text:span></text:p>"
      "<text:list><text:list-item><text:p>Puce</text:p></text:list-item></text:list>"
      "<table:table xmlns:table=\"t\"><table:table-row><table:table-cell><text:p> Cellule </text:p>"
      "</table:table-cell></table:table-row></table:table>"
      "<text:p>\xC2\xA0</text:p><text:p/>"));
  EXPECT_EQ(got, (Paras{{"Corps1La note. suite", 0},
                        {"La note.", 0},
                        {"abcd en lien", 0},
                        {"Puce", 0},
                        {"Cellule", 0},
                        {"", 0},
                        {"", 0}}));
}

TEST(ParseOdt, BrokenXmlKeepsWhatCameBefore) {
  const std::string whole = content("<text:h text:outline-level=\"1\">Un</text:h><text:p>Deux</text:p>");
  // Cuts right after the opening text:p, so the paragraph exists without any text and is returned
  // empty rather than dropped.
  EXPECT_EQ(parse(whole.substr(0, whole.find("Deux"))), (Paras{{"Un", 1}, {"", 0}}));
}

}  // namespace
}  // namespace tessaryn::publishing
