/*
 * Turns a list of blocks into a Word package held in memory, building each XML part as a string
 * and handing all of them to zipStore. The document part is made by appending to one growing
 * string: each block becomes a paragraph whose look is picked from its kind, then one or more runs
 * of escaped text. The other parts are fixed text that ties the package together. Part names,
 * relationship targets and style identifiers are repeated across these functions and must be
 * changed together.
 */
#include "office/docx_writer.h"

#include "text/xml_escape.h"

namespace tessaryn::publishing {
namespace {

// Each part starts from this text because an XML declaration is allowed only at the very
// beginning, with not even a space before it.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// Measures are kept as the text that goes into the attributes. Spacing and indent are in
// twentieths of a point, so "240" is 12 pt, while a size of "24" in half-points is also 12 pt.
struct ParagraphLook {
  const char* style;  // nullptr: no w:pStyle
  bool pageBreakBefore;
  const char* before;
  const char* after;
  const char* justify;    // nullptr: no w:jc
  const char* firstLine;  // nullptr: no w:ind
  bool bold;
  const char* size;  // half-points
};

// The style names returned here must exist as w:styleId values in styles(). They also set the
// level found on reading back: styleLevel gives 1 for "Title" and "Heading1" and 2 for "Heading2",
// while an author line has no style and stays body text.
ParagraphLook lookOf(BlockKind kind) {
  switch (kind) {
    case BlockKind::Title: return {"Title", false, "2400", "200", "center", nullptr, true, "56"};
    case BlockKind::Author: return {nullptr, false, "0", "400", "center", nullptr, false, "28"};
    // The page break belongs to the heading paragraph itself, so each H1 starts a new page without
    // an empty paragraph before it.
    case BlockKind::H1: return {"Heading1", true, "400", "240", "center", nullptr, true, "36"};
    case BlockKind::H2: return {"Heading2", false, "0", "120", nullptr, nullptr, true, "28"};
    case BlockKind::P:
    case BlockKind::El: break;  // a script's block, written as body text
  }
  return {nullptr, false, "0", "120", "both", "360", false, "24"};
}

// `text` is raw and is escaped here, whereas `size` goes into the markup as it is and must be a
// plain number.
void appendRun(std::string& out, std::string_view text, bool bold, bool italic, const char* size) {
  out += "<w:r><w:rPr>";
  // The complex-script forms carry bold and italic into Arabic, Hebrew,
  // Devanagari or Thai text, which ignores w:b and w:i.
  if (bold) out += "<w:b/><w:bCs/>";
  if (italic) out += "<w:i/><w:iCs/>";
  // w:sz does not apply to complex-script text, so the same size is repeated in w:szCs.
  out += "<w:sz w:val=\"";
  out += size;
  out += "\"/><w:szCs w:val=\"";
  out += size;
  // Without xml:space="preserve" a word processor may drop spaces at the ends of a run, joining
  // words where the formatting changes, as in "very " followed by a bold "old".
  out += "\"/></w:rPr><w:t xml:space=\"preserve\">";
  // w:br cannot stand inside w:t, so the break markup closes the text element, adds the break and
  // opens a new one. The new element needs its own xml:space attribute.
  appendEscaped(out, text, "</w:t><w:br/><w:t xml:space=\"preserve\">");
  out += "</w:t></w:r>";
}

void appendParagraph(std::string& out, const Block& block) {
  const ParagraphLook look = lookOf(block.kind);
  out += "<w:p><w:pPr>";
  if (look.style != nullptr) {
    out += "<w:pStyle w:val=\"";
    out += look.style;
    out += "\"/>";
  }
  if (look.pageBreakBefore) out += "<w:pageBreakBefore/>";
  out += "<w:spacing w:before=\"";
  out += look.before;
  out += "\" w:after=\"";
  out += look.after;
  out += "\"/>";
  if (look.justify != nullptr) {
    out += "<w:jc w:val=\"";
    out += look.justify;
    out += "\"/>";
  }
  if (look.firstLine != nullptr) {
    out += "<w:ind w:firstLine=\"";
    out += look.firstLine;
    out += "\"/>";
  }
  out += "</w:pPr>";
  // Body paragraphs take bold and italic from their runs and only the size from the look. Other
  // kinds have one run made from block.text. A "p" block without runs still gives a paragraph,
  // which shows as an empty line.
  if (block.kind == BlockKind::P) {
    for (const Run& run : block.runs) appendRun(out, run.text, run.bold, run.italic, look.size);
  } else {
    appendRun(out, block.text, look.bold, false, look.size);
  }
  out += "</w:p>";
}

// The two defaults go by file extension; the overrides give the document and styles parts their
// specific types. Another part with a type of its own needs another override, and its name here
// begins with a slash, unlike the ZIP entry name.
std::string contentTypes() {
  std::string out(kDeclaration);
  out +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "<Override PartName=\"/word/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>";
  return out;
}

// Leads a reader from the package root to the main document, so the target is relative to that
// root.
std::string packageRelationships() {
  std::string out(kDeclaration);
  out +=
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/></Relationships>";
  return out;
}

// Targets here are relative to word/, so "styles.xml" means word/styles.xml. Identifiers are local
// to each relationships part, which lets "rId1" appear in both.
std::string documentRelationships() {
  std::string out(kDeclaration);
  out +=
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
      "Target=\"styles.xml\"/></Relationships>";
  return out;
}

// Named heading styles with outline levels: word processors show the
// chapters in their navigation, and a manuscript reader finds them again.
// The look stays in each paragraph's own properties.
std::string styles() {
  // w:outlineLvl counts from 0: Heading1 has 0 and Heading2 has 1. Title shares level 0 with
  // Heading1, so both sit at the top of the outline. w:keepNext holds a heading on the same page
  // as the paragraph after it.
  std::string out(kDeclaration);
  out +=
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
      "<w:qFormat/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
      "<w:pPr><w:keepNext/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:bCs/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
      "<w:pPr><w:keepNext/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:bCs/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
      "<w:pPr><w:keepNext/><w:outlineLvl w:val=\"1\"/></w:pPr><w:rPr><w:b/><w:bCs/></w:rPr></w:style>"
      "</w:styles>";
  return out;
}

std::string document(const std::vector<Block>& blocks) {
  std::string out(kDeclaration);
  out += "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  for (const Block& block : blocks) appendParagraph(out, block);
  // The section properties must be the last child of w:body. They set an A4 page, 11906 by 16838
  // twentieths of a point, with margins of 1440, or one inch. With no blocks they are the body's
  // only content.
  out +=
      "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
      "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr></w:body></w:document>";
  return out;
}

}  // namespace

// Title and author appear only if the list holds blocks of those kinds; nothing else about the
// book reaches this function.
ZipArchive writeDocx(const std::vector<Block>& blocks) {
  return zipStore({{"[Content_Types].xml", contentTypes()},
                   {"_rels/.rels", packageRelationships()},
                   {"word/document.xml", document(blocks)},
                   {"word/_rels/document.xml.rels", documentRelationships()},
                   {"word/styles.xml", styles()}},
                  kDocxMediaType);
}

}  // namespace tessaryn::publishing
