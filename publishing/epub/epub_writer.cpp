/*
 * Assembles an EPUB 3 package in memory from a BookModel and a stamp. writeEpub first fixes two
 * parallel lists, the chapter file names and the display titles with defaults filled in, and the
 * builders for the pages, both tables of contents and the package document all draw on them. Entry
 * i of one list must therefore belong to entry i of the other. The files refer to each other by
 * literal names and ids, so renaming one means changing each place that mentions it. The finished
 * entries go to zipStore in a set order.
 */
#include "epub/epub_writer.h"

#include <glib.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "text/slug.h"
#include "text/xml_escape.h"

namespace tessaryn::publishing {
namespace {

constexpr const char* kDefaultTitle = "Mon livre";
constexpr const char* kDefaultAuthor = "Auteur";
constexpr const char* kUntitledChapter = "Sans titre";

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Stored as OEBPS/style.css, beside the pages, which is why page() links it by bare file name. The
// navigation page does not use it.
constexpr std::string_view kStyleSheet =
    "body{font-family:serif;line-height:1.5;margin:1em}h1{page-break-before:always;font-size:1.5em;margin:1em 0 "
    ".6em}h2{font-size:1.2em;margin:1em 0 .4em}p{margin:0 0 .2em;text-indent:1.4em}p.sec{text-align:center;text-"
    "transform:uppercase;letter-spacing:.15em;color:#666;text-indent:0;margin:0 0 1em}p.empty{color:#999;text-"
    "indent:0}"
    "p.el-scene{font-weight:700;text-transform:uppercase;text-indent:0;margin:1em 0 .2em}p.el-action{text-indent:0;"
    "margin:.2em 0}p.el-character{text-align:center;font-weight:700;text-transform:uppercase;text-indent:0;margin:"
    ".7em 0 0}p.el-paren{text-align:center;font-style:italic;text-indent:0;margin:0}p.el-dialog{margin:0 15%;text-"
    "indent:0}p.el-transition{text-align:right;font-weight:700;text-transform:uppercase;text-indent:0}p.el-dida{font-"
    "style:italic;text-indent:0;margin:.2em 0}";

// EPUB readers reject an empty dc:title, dc:creator, page title or
// table-of-contents link; blank texts there take the book's defaults.
// A text made only of characters XML leaves out is blank too.
bool isBlank(std::string_view text) {
  return xmlText(text).find_first_not_of(" \t\n\r") == std::string::npos;
}

// Text that is not blank is returned as it came, surrounding spaces included; the blank test does
// not trim it.
std::string orDefault(const std::string& text, const char* fallback) { return isBlank(text) ? fallback : text; }

// The texts shown in titles and tables of contents.
struct Names {
  // Filled by writeEpub with defaults already applied, so the builders need no blank checks.
  // chapterTitles runs parallel to the list of chapter files.
  std::string title;
  std::string author;
  std::vector<std::string> chapterTitles;
};

// The two arguments are treated differently: title is plain text and gets escaped here, body is
// markup and goes through appendMarkup. Plain text meant for the body must be escaped by the
// caller.
std::string page(std::string_view title, std::string_view body) {
  std::string out;
  // 320 is headroom for the fixed markup and the title; a longer title merely costs a
  // reallocation.
  out.reserve(body.size() + 320);
  out += kXmlDeclaration;
  out += "<!DOCTYPE html>\n";
  out += "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"fr\" lang=\"fr\"><head><meta charset=\"utf-8\"/><title>";
  appendEscaped(out, title);
  out += "</title><link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/></head><body>";
  appendMarkup(out, body);
  out += "</body></html>";
  return out;
}

// Reading systems start from this file to find the package document, so full-path must match the
// name writeEpub gives the OPF entry.
std::string container() {
  std::string out(kXmlDeclaration);
  out +=
      "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
      "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
      "</rootfiles></container>";
  return out;
}

// Title and author are escaped while the body is built, since page() takes that body as markup;
// the raw title is passed separately for the head.
std::string titlePage(const Names& book) {
  std::string body = "<h1 style=\"text-align:center;margin-top:3em\">";
  appendEscaped(body, book.title);
  body += "</h1><p style=\"text-align:center;text-indent:0\">";
  appendEscaped(body, book.author);
  body += "</p>";
  return page(book.title, body);
}

// The EPUB 3 table of contents. Links are bare file names because this page sits in OEBPS/ with
// the chapters. The title page is not listed.
std::string nav(const Names& book, const std::vector<std::string>& files) {
  std::string out(kXmlDeclaration);
  out +=
      "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
      "lang=\"fr\" xml:lang=\"fr\"><head><meta charset=\"utf-8\"/><title>Sommaire</title></head><body>"
      "<nav epub:type=\"toc\" id=\"toc\"><h1>Sommaire</h1><ol>";
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The file name goes in unescaped, here and in the two builders below, so chapterFile must
    // keep yielding names that need no escaping in an attribute.
    out += "<li><a href=\"" + files[i] + "\">";
    appendEscaped(out, book.chapterTitles[i]);
    out += "</a></li>";
  }
  out += "</ol></nav></body></html>";
  return out;
}

// The older NCX table of contents, for readers that do not use the navigation page. Its dtb:uid
// must equal the package's dc:identifier, hence the shared stamp.
std::string ncx(const Names& book, const std::vector<std::string>& files, const EpubStamp& stamp) {
  std::string out(kXmlDeclaration);
  out += "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><head><meta name=\"dtb:uid\" content=\"";
  appendEscaped(out, stamp.bookId);
  out += "\"/></head><docTitle><text>";
  appendEscaped(out, book.title);
  out += "</text></docTitle><navMap>";
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Ids count from 0 and playOrder from 1: the first chapter is "n0" with playOrder 1.
    out += "<navPoint id=\"n" + std::to_string(i) + "\" playOrder=\"" + std::to_string(i + 1) + "\"><navLabel><text>";
    appendEscaped(out, book.chapterTitles[i]);
    out += "</text></navLabel><content src=\"" + files[i] + "\"/></navPoint>";
  }
  out += "</navMap></ncx>";
  return out;
}

// The package document: metadata, a manifest of the files, and the reading order.
// unique-identifier refers to the id on dc:identifier, and the spine's toc attribute to the
// manifest id "ncx".
std::string opf(const Names& book, const std::vector<std::string>& files, const EpubStamp& stamp) {
  std::string out(kXmlDeclaration);
  out +=
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"bookid\">"
      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier id=\"bookid\">";
  appendEscaped(out, stamp.bookId);
  out += "</dc:identifier><dc:title>";
  appendEscaped(out, book.title);
  out += "</dc:title><dc:creator>";
  appendEscaped(out, book.author);
  out += "</dc:creator><dc:language>fr</dc:language><meta property=\"dcterms:modified\">";
  appendEscaped(out, stamp.modified);
  out +=
      "</meta></metadata><manifest>"
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
      "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
      "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>"
      "<item id=\"title\" href=\"title.xhtml\" media-type=\"application/xhtml+xml\"/>";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out += "<item id=\"c" + std::to_string(i) + "\" href=\"" + files[i] + "\" media-type=\"application/xhtml+xml\"/>";
  }
  out += "</manifest><spine toc=\"ncx\"><itemref idref=\"title\"/>";
  // These idrefs must repeat the ids given in the manifest loop: two chapters yield c0 and c1 in
  // both. The title page comes before them in reading order.
  for (std::size_t i = 0; i < files.size(); ++i) out += "<itemref idref=\"c" + std::to_string(i) + "\"/>";
  out += "</spine></package>";
  return out;
}

// gmtime_r converts to UTC, which makes the literal Z true, and writes to a local tm instead of
// shared storage. Fractions of a second are dropped.
std::string utcStamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

EpubStamp freshEpubStamp() {
  // GLib allocates the string, so it must be released with g_free; the smart pointer does so even
  // if building the result throws.
  std::unique_ptr<gchar, decltype(&g_free)> uuid(g_uuid_string_random(), &g_free);
  return {"urn:uuid:" + std::string(uuid.get()), utcStamp(std::chrono::system_clock::now())};
}

// The index keeps names distinct when two chapters share a title or their titles give the same
// slug.
std::string chapterFile(std::size_t index, const std::string& title) {
  return "c" + std::to_string(index) + "-" + slugf(title) + ".xhtml";
}

ZipArchive writeEpub(const BookModel& model, const EpubStamp& stamp) {
  std::vector<std::string> files;
  files.reserve(model.chapters.size());
  // Names come from the model's own titles, before defaults: a blank chapter is shown as "Sans
  // titre", but that text does not enter its file name.
  for (std::size_t i = 0; i < model.chapters.size(); ++i) files.push_back(chapterFile(i, model.chapters[i].title));

  Names book{orDefault(model.title, kDefaultTitle), orDefault(model.author, kDefaultAuthor), {}};
  book.chapterTitles.reserve(model.chapters.size());
  for (const Chapter& chapter : model.chapters) {
    book.chapterTitles.push_back(orDefault(chapter.title, kUntitledChapter));
  }

  std::vector<ZipEntry> entries;
  // Seven entries are fixed: mimetype, container, style sheet, title page, nav, NCX and OPF. Two
  // chapters thus reserve nine.
  entries.reserve(model.chapters.size() + 7);
  // The EPUB container format requires this entry first and uncompressed, so nothing may be
  // inserted above it.
  entries.push_back({"mimetype", "application/epub+zip"});
  entries.push_back({"META-INF/container.xml", container()});
  entries.push_back({"OEBPS/style.css", std::string(kStyleSheet)});
  entries.push_back({"OEBPS/title.xhtml", titlePage(book)});
  for (std::size_t i = 0; i < files.size(); ++i) {
    entries.push_back({"OEBPS/" + files[i], page(book.chapterTitles[i], model.chapters[i].xhtml)});
  }
  entries.push_back({"OEBPS/nav.xhtml", nav(book, files)});
  entries.push_back({"OEBPS/toc.ncx", ncx(book, files, stamp)});
  entries.push_back({"OEBPS/content.opf", opf(book, files, stamp)});
  return zipStore(entries, kEpubMediaType);
}

}  // namespace tessaryn::publishing
