/*
 * Turns a list of blocks into an OpenDocument text package held in memory. Paragraph looks live in
 * the styles part, and the content part refers to them by name, adding three character styles of
 * its own for bold, italic and both. Each block is appended to one string as a heading or a
 * paragraph, with its text escaped on the way. The parts are then passed to zipStore with the type
 * entry first. A style name has to be spelled alike where it is defined and where it is used.
 */
#include "office/odt_writer.h"

#include "text/xml_escape.h"

namespace tessaryn::publishing {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The namespace declarations have no space at either end, so whoever joins them must add one
// between each pair.
constexpr std::string_view kOffice = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"";
constexpr std::string_view kText = "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";
constexpr std::string_view kStyle = "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\"";
// An empty element that may stand inside a heading, a paragraph or a span, so nothing has to be
// closed and reopened around a break.
constexpr std::string_view kLineBreak = "<text:line-break/>";
constexpr std::string_view kFo = "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";

// Lists the package itself as "/" and then its content and styles parts. The type entry and the
// manifest are not listed. A part added in writeOdt needs an entry here too.
std::string manifest() {
  std::string out(kDeclaration);
  out +=
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
      "manifest:version=\"1.2\">"
      "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
      "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
      "</manifest:manifest>";
  return out;
}

std::string styles() {
  std::string out(kDeclaration);
  out += "<office:document-styles ";
  // The text namespace is left out because no element of this part uses it; content() declares it
  // as well.
  out += kOffice;
  out += ' ';
  out += kStyle;
  out += ' ';
  out += kFo;
  // The leading space separates this attribute from the last namespace declaration. In style names
  // "_20_" stands for a space, which such a name cannot contain, and the display name gives the
  // readable form: "Heading_20_1" shows as "Heading 1". The page break before a chapter is part of
  // that heading style, so appendBlock writes nothing for it. No page layout is defined, which
  // leaves paper size and margins to the application.
  out +=
      " office:version=\"1.2\"><office:styles>"
      "<style:style style:name=\"Title\" style:family=\"paragraph\">"
      "<style:paragraph-properties fo:text-align=\"center\"/>"
      "<style:text-properties fo:font-size=\"26pt\" fo:font-weight=\"bold\" "
      "style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"/></style:style>"
      "<style:style style:name=\"Author\" style:family=\"paragraph\">"
      "<style:paragraph-properties fo:text-align=\"center\"/>"
      "<style:text-properties fo:font-size=\"13pt\"/></style:style>"
      "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" style:family=\"paragraph\">"
      "<style:paragraph-properties fo:text-align=\"center\" fo:break-before=\"page\" fo:margin-top=\"0.4cm\" "
      "fo:margin-bottom=\"0.3cm\"/>"
      "<style:text-properties fo:font-size=\"16pt\" fo:font-weight=\"bold\" "
      "style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"/></style:style>"
      "<style:style style:name=\"Heading_20_2\" style:display-name=\"Heading 2\" style:family=\"paragraph\">"
      "<style:text-properties fo:font-size=\"13pt\" fo:font-weight=\"bold\" "
      "style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"/></style:style>"
      "<style:style style:name=\"Text_20_body\" style:display-name=\"Text body\" style:family=\"paragraph\">"
      "<style:paragraph-properties fo:text-align=\"justify\" fo:text-indent=\"0.6cm\"/></style:style>"
      "</office:styles></office:document-styles>";
  return out;
}

// A span names a single style, so bold with italic needs a combined one. That case is tested
// first, since the bold test alone would also accept it and lose the italic. nullptr means the run
// needs no span.
const char* spanStyle(const Run& run) {
  if (run.bold && run.italic) return "Tbi";
  if (run.bold) return "Tb";
  if (run.italic) return "Ti";
  return nullptr;
}

// `style` and `level` are inserted unescaped and must come from fixed strings; only `text` is
// escaped. The outline level is written separately because the named style does not carry one.
void appendHeading(std::string& out, const char* style, const char* level, std::string_view text) {
  out += "<text:h text:style-name=\"";
  out += style;
  out += "\" text:outline-level=\"";
  out += level;
  out += "\">";
  appendEscaped(out, text, kLineBreak);
  out += "</text:h>";
}

void appendBlock(std::string& out, const Block& block) {
  // Every case of the first four kinds returns, so only the kinds that break reach the body
  // paragraph below the switch.
  switch (block.kind) {
    case BlockKind::Title: appendHeading(out, "Title", "0", block.text); return;
    case BlockKind::H1: appendHeading(out, "Heading_20_1", "1", block.text); return;
    case BlockKind::H2: appendHeading(out, "Heading_20_2", "2", block.text); return;
    // The author line is a text:p rather than a text:h, which keeps it out of the document's
    // outline.
    case BlockKind::Author:
      out += "<text:p text:style-name=\"Author\">";
      appendEscaped(out, block.text, kLineBreak);
      out += "</text:p>";
      return;
    case BlockKind::P:
    case BlockKind::El: break;  // a script's block, written as body text
  }
  out += "<text:p text:style-name=\"Text_20_body\">";
  for (const Run& run : block.runs) {
    const char* style = spanStyle(run);
    // A plain run goes straight into the paragraph and takes its look from the paragraph style.
    // Runs "a " plain and "b" bold give the bare text "a " followed by a "Tb" span around "b".
    if (style == nullptr) {
      appendEscaped(out, run.text, kLineBreak);
      continue;
    }
    out += "<text:span text:style-name=\"";
    out += style;
    out += "\">";
    appendEscaped(out, run.text, kLineBreak);
    out += "</text:span>";
  }
  out += "</text:p>";
}

// Bold and italic are given for Latin, Asian (Chinese, Japanese, Korean) and
// complex (Arabic, Hebrew, Indic, Thai) text alike; each script reads its own.
std::string content(const std::vector<Block>& blocks) {
  // These three automatic styles are the names spanStyle can return; a new name there needs a
  // definition here, before office:body opens.
  std::string out(kDeclaration);
  out += "<office:document-content ";
  out += kOffice;
  out += ' ';
  out += kText;
  out += ' ';
  out += kStyle;
  out += ' ';
  out += kFo;
  out +=
      " office:version=\"1.2\"><office:automatic-styles>"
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
      "</office:automatic-styles><office:body><office:text>";
  // Blocks are written in list order. An empty list leaves office:text with no content but still
  // closes every element.
  for (const Block& block : blocks) appendBlock(out, block);
  out += "</office:text></office:body></office:document-content>";
  return out;
}

}  // namespace

ZipArchive writeOdt(const std::vector<Block>& blocks) {
  // OpenDocument wants "mimetype" as the first entry, so that the file type can be recognised from
  // the opening bytes. It holds the bare type, with no XML declaration or line end, and must agree
  // with the type the manifest gives for "/".
  return zipStore({{"mimetype", kOdtMediaType},
                   {"META-INF/manifest.xml", manifest()},
                   {"styles.xml", styles()},
                   {"content.xml", content(blocks)}},
                  kOdtMediaType);
}

}  // namespace tessaryn::publishing
