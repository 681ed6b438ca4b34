#include "office/docx_writer.h"

#include "text/xml_escape.h"

namespace tessaryn::publishing {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

struct ParagraphLook {
  bool pageBreakBefore;
  const char* before;
  const char* after;
  const char* justify;    // nullptr: no w:jc
  const char* firstLine;  // nullptr: no w:ind
  bool bold;
  const char* size;  // half-points
};

ParagraphLook lookOf(BlockKind kind) {
  switch (kind) {
    case BlockKind::Title: return {false, "2400", "200", "center", nullptr, true, "56"};
    case BlockKind::Author: return {false, "0", "400", "center", nullptr, false, "28"};
    case BlockKind::H1: return {true, "400", "240", "center", nullptr, true, "36"};
    case BlockKind::H2: return {false, "0", "120", nullptr, nullptr, true, "28"};
    case BlockKind::P: break;
  }
  return {false, "0", "120", "both", "360", false, "24"};
}

void appendRun(std::string& out, std::string_view text, bool bold, bool italic, const char* size) {
  out += "<w:r><w:rPr>";
  if (bold) out += "<w:b/>";
  if (italic) out += "<w:i/>";
  out += "<w:sz w:val=\"";
  out += size;
  out += "\"/><w:szCs w:val=\"";
  out += size;
  out += "\"/></w:rPr><w:t xml:space=\"preserve\">";
  appendEscaped(out, text, "</w:t><w:br/><w:t xml:space=\"preserve\">");
  out += "</w:t></w:r>";
}

void appendParagraph(std::string& out, const Block& block) {
  const ParagraphLook look = lookOf(block.kind);
  out += "<w:p><w:pPr>";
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
  if (block.kind == BlockKind::P) {
    for (const Run& run : block.runs) appendRun(out, run.text, run.bold, run.italic, look.size);
  } else {
    appendRun(out, block.text, look.bold, false, look.size);
  }
  out += "</w:p>";
}

std::string contentTypes() {
  std::string out(kDeclaration);
  out +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  return out;
}

std::string packageRelationships() {
  std::string out(kDeclaration);
  out +=
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/></Relationships>";
  return out;
}

std::string document(const std::vector<Block>& blocks) {
  std::string out(kDeclaration);
  out += "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  for (const Block& block : blocks) appendParagraph(out, block);
  out +=
      "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
      "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr></w:body></w:document>";
  return out;
}

}  // namespace

ZipArchive writeDocx(const std::vector<Block>& blocks) {
  return zipStore({{"[Content_Types].xml", contentTypes()},
                   {"_rels/.rels", packageRelationships()},
                   {"word/document.xml", document(blocks)}},
                  kDocxMediaType);
}

}  // namespace tessaryn::publishing
