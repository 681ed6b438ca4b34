/*
 * Passes one list of blocks to writeDocx and writeOdt and compares the resulting packages, part by
 * part, with literal XML. Both tests use sampleBlocks, so the same title, headings and runs can be
 * followed into Word and OpenDocument markup. localEntries unpacks the archives, and the entry
 * count is asserted before parts are picked by index. Parts refer to one another by path, id or
 * style name, so a renamed part or style usually means changing several expected strings together.
 */
#include <gtest/gtest.h>

#include "archive_entries.h"
#include "book_model.h"
#include "office/docx_writer.h"
#include "office/odt_writer.h"

namespace tessaryn::publishing {
namespace {

using testing::localEntries;

// Title page, one chapter holding a section heading and the runs of
// "Il <b>pleut</b> <i>fort</i>", then bold-italic text needing escapes.
std::vector<Block> sampleBlocks() {
  // Titles and headings carry their text in the second member and have no runs, while P blocks
  // leave that member empty and use runs. The single space between "pleut" and "fort" is a run of
  // its own, so a writer that dropped or trimmed blank runs would be caught.
  return {
      {BlockKind::Title, "Nuit & Jour", {}},
      {BlockKind::Author, "L'auteur", {}},
      {BlockKind::H1, "Acte I", {}},
      {BlockKind::H2, "<Scène>", {}},
      {BlockKind::P, "", {{"Il ", false, false}, {"pleut", true, false}, {" ", false, false}, {"fort", false, true}}},
      {BlockKind::P, "", {{"\"Fin\"", true, true}}},
  };
}

TEST(DocxWriter, PackagePartsByteForByte) {
  const ZipArchive zip = writeDocx(sampleBlocks());
  EXPECT_EQ(zip.mediaType, "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  const auto entries = localEntries(zip.bytes);
  ASSERT_EQ(entries.size(), 5u);
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

  EXPECT_EQ(entries[0].name, "[Content_Types].xml");
  // Default entries give a type by file extension, and Override entries by part name. Without the
  // overrides, document.xml and styles.xml would count as generic XML, and Word could not tell
  // what they are. Part names start with a slash because they are counted from the package root.
  EXPECT_EQ(entries[0].data,
            decl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                   "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>");
  EXPECT_EQ(entries[1].name, "_rels/.rels");
  // This is where a reader starts: it follows the officeDocument relationship to find the main
  // part. The target is relative to the package root, hence the word/ prefix.
  EXPECT_EQ(entries[1].data,
            decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  EXPECT_EQ(entries[2].name, "word/document.xml");
  // Font sizes are in half-points, so 56 is 28 pt and body text at 24 is 12 pt. Spacing and
  // indents are in twentieths of a point: 2400 is 120 pt and 360 is 18 pt. The page is A4 with
  // one-inch margins (1440). xml:space="preserve" keeps the run made of one space. The style ids
  // matter on import too: styleLevel reads Heading1 as 1, Heading2 as 2 and Title as 1, while the
  // author line has no style and would come back as body text.
  EXPECT_EQ(entries[2].data,
            decl +
                "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
                // title
                "<w:p><w:pPr><w:pStyle w:val=\"Title\"/><w:spacing w:before=\"2400\" w:after=\"200\"/>"
                "<w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/><w:bCs/><w:sz w:val=\"56\"/><w:szCs w:val=\"56\"/></w:rPr>"
                "<w:t xml:space=\"preserve\">Nuit &amp; Jour</w:t></w:r></w:p>"
                // author
                "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"400\"/><w:jc w:val=\"center\"/></w:pPr>"
                "<w:r><w:rPr><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr>"
                "<w:t xml:space=\"preserve\">L'auteur</w:t></w:r></w:p>"
                // h1
                "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:pageBreakBefore/><w:spacing w:before=\"400\" "
                "w:after=\"240\"/><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/><w:bCs/><w:sz w:val=\"36\"/><w:szCs w:val=\"36\"/></w:rPr>"
                "<w:t xml:space=\"preserve\">Acte I</w:t></w:r></w:p>"
                // h2
                "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/><w:spacing w:before=\"0\" w:after=\"120\"/></w:pPr>"
                "<w:r><w:rPr><w:b/><w:bCs/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr>"
                "<w:t xml:space=\"preserve\">&lt;Scène&gt;</w:t></w:r></w:p>"
                // p with four runs
                "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"120\"/><w:jc w:val=\"both\"/><w:ind "
                "w:firstLine=\"360\"/></w:pPr>"
                "<w:r><w:rPr><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">Il "
                "</w:t></w:r>"
                "<w:r><w:rPr><w:b/><w:bCs/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr><w:t "
                "xml:space=\"preserve\">pleut</w:t></w:r>"
                "<w:r><w:rPr><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\"> "
                "</w:t></w:r>"
                "<w:r><w:rPr><w:i/><w:iCs/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr><w:t "
                "xml:space=\"preserve\">fort</w:t></w:r></w:p>"
                // bold italic: w:b then w:i, each with its complex-script form
                "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"120\"/><w:jc w:val=\"both\"/><w:ind "
                "w:firstLine=\"360\"/></w:pPr>"
                "<w:r><w:rPr><w:b/><w:bCs/><w:i/><w:iCs/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr><w:t "
                "xml:space=\"preserve\">&quot;Fin&quot;</w:t></w:r></w:p>"
                "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
                "w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr></w:body></w:document>");
  EXPECT_EQ(entries[3].name, "word/_rels/document.xml.rels");
  // Relationships of document.xml live in a _rels folder beside it, and their targets are relative
  // to word/, so the target is "styles.xml" without a folder. The id rId1 can be used again
  // because ids are unique only within one relationships file.
  EXPECT_EQ(entries[3].data,
            decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships/styles\" Target=\"styles.xml\"/></Relationships>");
  EXPECT_EQ(entries[4].name, "word/styles.xml");
  // Only the fragments that document.xml and heading detection depend on are checked, so the rest
  // of the style sheet can change freely. Word counts outline levels from 0, so the value 1
  // belongs to "heading 2".
  for (const char* style : {"w:styleId=\"Title\"", "w:styleId=\"Heading1\"", "w:styleId=\"Heading2\"",
                            "<w:name w:val=\"heading 1\"/>", "<w:outlineLvl w:val=\"1\"/>"}) {
    EXPECT_NE(entries[4].data.find(style), std::string::npos) << style;
  }
}

TEST(OdtWriter, PackagePartsByteForByte) {
  const ZipArchive zip = writeOdt(sampleBlocks());
  EXPECT_EQ(zip.mediaType, "application/vnd.oasis.opendocument.text");
  // The media type has to start at byte 38: 30 bytes of local header plus the 8 letters of
  // "mimetype". It is 39 characters long. An extra field in the header or a compressed entry would
  // break this, and programs that recognise the format by its leading bytes would miss it.
  EXPECT_EQ(zip.bytes.substr(38, 39), "application/vnd.oasis.opendocument.text");
  const auto entries = localEntries(zip.bytes);
  ASSERT_EQ(entries.size(), 4u);
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // Used for styles.xml only. content.xml also declares the text namespace, between office and
  // style, so its expected string spells out the whole list.
  const std::string ns =
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";

  EXPECT_EQ(entries[0].name, "mimetype");
  EXPECT_EQ(entries[0].data, "application/vnd.oasis.opendocument.text");
  EXPECT_EQ(entries[1].name, "META-INF/manifest.xml");
  // The "/" entry stands for the package as a whole and repeats the media type from mimetype.
  // content.xml is listed before styles.xml although the archive stores them the other way round.
  // The mimetype and manifest files are not listed.
  EXPECT_EQ(entries[1].data,
            decl + "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                   "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
                   "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/><manifest:file-entry "
                   "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/><manifest:file-entry "
                   "manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>");
  EXPECT_EQ(entries[2].name, "styles.xml");
  // "_20_" encodes the space in a style name, and display-name holds the readable form.
  // content.xml refers to the encoded names, so the two parts must agree letter for letter. Weight
  // is given three times because fo:font-weight alone does not cover Asian and complex scripts.
  // The page break before a chapter belongs to the Heading 1 style here, whereas the Word writer
  // puts it on the paragraph itself.
  EXPECT_EQ(entries[2].data,
            decl + "<office:document-styles " + ns +
                " office:version=\"1.2\"><office:styles>"
                "<style:style style:name=\"Title\" style:family=\"paragraph\"><style:paragraph-properties "
                "fo:text-align=\"center\"/><style:text-properties fo:font-size=\"26pt\" "
                "fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"/>"
                "</style:style>"
                "<style:style style:name=\"Author\" style:family=\"paragraph\"><style:paragraph-properties "
                "fo:text-align=\"center\"/><style:text-properties fo:font-size=\"13pt\"/></style:style>"
                "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" "
                "style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\" "
                "fo:break-before=\"page\" fo:margin-top=\"0.4cm\" fo:margin-bottom=\"0.3cm\"/><style:text-properties "
                "fo:font-size=\"16pt\" fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" "
                "style:font-weight-complex=\"bold\"/></style:style>"
                "<style:style style:name=\"Heading_20_2\" style:display-name=\"Heading 2\" "
                "style:family=\"paragraph\"><style:text-properties fo:font-size=\"13pt\" "
                "fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"/>"
                "</style:style>"
                "<style:style style:name=\"Text_20_body\" style:display-name=\"Text body\" "
                "style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"justify\" "
                "fo:text-indent=\"0.6cm\"/></style:style></office:styles></office:document-styles>");
  EXPECT_EQ(entries[3].name, "content.xml");
  // A plain run becomes bare text, and a formatted run becomes a span named Tb, Ti or Tbi. The
  // combined style exists because a span names one style, so bold italic needs no nesting. The
  // space between "pleut" and "fort" is bare text between two spans. The title is a text:h with
  // outline level 0, which parseOdt would read as level 1, the same level Word's Title style gets
  // on import. The author line is a text:p and comes back as body text.
  EXPECT_EQ(entries[3].data,
            decl +
                "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"
                "<office:automatic-styles>"
                "<style:style style:name=\"Tb\" style:family=\"text\"><style:text-properties "
                "fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"/>"
                "</style:style>"
                "<style:style style:name=\"Ti\" style:family=\"text\"><style:text-properties "
                "fo:font-style=\"italic\" style:font-style-asian=\"italic\" style:font-style-complex=\"italic\"/>"
                "</style:style>"
                "<style:style style:name=\"Tbi\" style:family=\"text\"><style:text-properties "
                "fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\" "
                "fo:font-style=\"italic\" style:font-style-asian=\"italic\" style:font-style-complex=\"italic\"/>"
                "</style:style>"
                "</office:automatic-styles><office:body><office:text>"
                "<text:h text:style-name=\"Title\" text:outline-level=\"0\">Nuit &amp; Jour</text:h>"
                "<text:p text:style-name=\"Author\">L'auteur</text:p>"
                "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Acte I</text:h>"
                "<text:h text:style-name=\"Heading_20_2\" text:outline-level=\"2\">&lt;Scène&gt;</text:h>"
                "<text:p text:style-name=\"Text_20_body\">Il <text:span text:style-name=\"Tb\">pleut</text:span> "
                "<text:span text:style-name=\"Ti\">fort</text:span></text:p>"
                "<text:p text:style-name=\"Text_20_body\"><text:span "
                "text:style-name=\"Tbi\">&quot;Fin&quot;</text:span></text:p>"
                "</office:text></office:body></office:document-content>");
}

// The number of parts does not depend on the content: the writers still produce the full package,
// 5 parts for Word and 4 for OpenDocument, and do not treat an empty list as an error.
TEST(OfficeWriters, EmptyBlockListStillMakesADocument) {
  EXPECT_EQ(localEntries(writeDocx({}).bytes).size(), 5u);
  EXPECT_EQ(localEntries(writeOdt({}).bytes).size(), 4u);
}

}  // namespace
}  // namespace tessaryn::publishing
