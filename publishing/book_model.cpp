/*
 * Parses and checks the JSON book model, stopping at the first fault. The format is read first
 * because it decides the rest: EPUB needs chapters, the other formats need blocks, and only PDF
 * reads layout choices. The small readers report a wrong type as false, and their callers turn
 * that into an error carrying the path of the faulty part. Unknown members are ignored.
 */
#include "book_model.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaryn::publishing {
namespace {

using nlohmann::json;

// `where` names the faulty part of the model as a path ("/chapters/2/blocks/4/runs").
Error bad(const std::string& where) { return Error{ErrorCode::bookModelInvalid, where}; }

// Reads an optional text member; false when present with another type.
bool readText(const json& object, const char* key, std::string& out) {
  const auto it = object.find(key);
  // Absent and null both leave `out` untouched, so whatever the caller put there beforehand serves
  // as the default.
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Same contract as readText, with no conversion: 1 or "true" in place of true is refused.
bool readFlag(const json& object, const char* key, bool& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

std::optional<BookFormat> formatNamed(const std::string& name) {
  if (name == "epub") return BookFormat::Epub;
  if (name == "docx") return BookFormat::Docx;
  if (name == "odt") return BookFormat::Odt;
  if (name == "pdf") return BookFormat::Pdf;
  return std::nullopt;
}

// Matching is exact and case-sensitive. An empty name, which is what a block without "t" yields,
// matches nothing.
std::optional<BlockKind> blockKindNamed(const std::string& name) {
  if (name == "title") return BlockKind::Title;
  if (name == "author") return BlockKind::Author;
  if (name == "h1") return BlockKind::H1;
  if (name == "h2") return BlockKind::H2;
  if (name == "p") return BlockKind::P;
  if (name == "el") return BlockKind::El;
  return std::nullopt;
}

std::optional<Error> readChapters(const json& root, BookModel& model) {
  const auto it = root.find("chapters");
  if (it == root.end() || !it->is_array()) return bad("/chapters");
  // An empty list is well formed but leaves nothing to write, so it gets its own error; a missing
  // list is an invalid model.
  if (it->empty()) return Error{ErrorCode::nothingToExport};
  for (const json& c : *it) {
    Chapter chapter;
    if (!c.is_object() || !readText(c, "title", chapter.title) || !readText(c, "xhtml", chapter.xhtml)) {
      // Every earlier chapter has been appended, so the size is the zero-based index of this one:
      // a fault in the third gives "/chapters/2".
      return bad("/chapters/" + std::to_string(model.chapters.size()));
    }
    model.chapters.push_back(std::move(chapter));
  }
  return std::nullopt;
}

// Fills `out` from the block's "runs"; missing or null runs make an empty paragraph, not an error.
// The caller passes `index` because the block joins the model only once it is complete, and the
// path needs its position.
std::optional<Error> readRuns(const json& block, Block& out, std::size_t index) {
  const auto it = block.find("runs");
  if (it == block.end() || it->is_null()) return std::nullopt;
  if (!it->is_array()) return bad("/blocks/" + std::to_string(index) + "/runs");
  for (const json& r : *it) {
    Run run;
    if (!r.is_object() || !readText(r, "t", run.text) || !readFlag(r, "b", run.bold) ||
        !readFlag(r, "i", run.italic)) {
      return bad("/blocks/" + std::to_string(index) + "/runs/" + std::to_string(out.runs.size()));
    }
    out.runs.push_back(std::move(run));
  }
  return std::nullopt;
}

std::optional<Error> readBlocks(const json& root, BookModel& model) {
  const auto it = root.find("blocks");
  if (it == root.end() || !it->is_array()) return bad("/blocks");
  for (const json& b : *it) {
    const std::size_t index = model.blocks.size();
    std::string kindName;
    if (!b.is_object() || !readText(b, "t", kindName)) return bad("/blocks/" + std::to_string(index));
    const auto kind = blockKindNamed(kindName);
    // The refused name is part of the path: "h3" in the first block gives "/blocks/0/t=h3".
    if (!kind) return bad("/blocks/" + std::to_string(index) + "/t=" + kindName);
    Block block;
    block.kind = *kind;
    // Paragraphs take their text from runs alone, so an "x" on them is not read. The other kinds
    // take "x", and El also takes an element name.
    if (*kind == BlockKind::P) {
      if (auto error = readRuns(b, block, index)) return error;
    } else if (*kind == BlockKind::El && (!readText(b, "el", block.element) || !readText(b, "x", block.text))) {
      return bad("/blocks/" + std::to_string(index) + "/el");
    } else if (!readText(b, "x", block.text)) {
      return bad("/blocks/" + std::to_string(index) + "/x");
    }
    model.blocks.push_back(std::move(block));
  }
  return std::nullopt;
}

// The PDF's layout, paper and title page; absent choices take their defaults.
std::optional<Error> readPdfChoices(const json& root, BookModel& model) {
  // These defaults survive readText when the member is absent or null. An empty string counts as
  // present and is refused below.
  std::string layout = "manuscript", paper = "a4";
  if (!readText(root, "layout", layout)) return bad("/layout");
  if (!readText(root, "paper", paper)) return bad("/paper");
  if (!readFlag(root, "titlePage", model.titlePage)) return bad("/titlePage");
  if (!readText(root, "contact", model.contact)) return bad("/contact");
  if (layout == "manuscript") model.layout = PdfLayout::Manuscript;
  else if (layout == "screenplay") model.layout = PdfLayout::Screenplay;
  else if (layout == "play") model.layout = PdfLayout::Play;
  else return bad("/layout=" + layout);
  if (paper == "a4") model.paper = PaperSize::A4;
  else if (paper == "letter") model.paper = PaperSize::Letter;
  else return bad("/paper=" + paper);
  return std::nullopt;
}

}  // namespace

Result<BookModel> parseBookModel(std::string_view text) {
  // The false argument turns exceptions off, so malformed text comes back as a discarded value,
  // tested next.
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) return Error{ErrorCode::bookModelUnreadable};
  if (!root.is_object()) return bad("/");

  std::string formatName;
  if (!readText(root, "format", formatName)) return bad("/format");
  // A missing format leaves the name empty and ends here too, as an unknown format.
  const auto format = formatNamed(formatName);
  if (!format) return Error{ErrorCode::unknownFormat, formatName};

  BookModel model;
  model.format = *format;
  if (!readText(root, "title", model.title)) return bad("/title");
  if (!readText(root, "author", model.author)) return bad("/author");

  // For other formats these members are not looked at, so a wrong "paper" in a DOCX model passes
  // unnoticed.
  if (model.format == BookFormat::Pdf) {
    if (auto error = readPdfChoices(root, model)) return *error;
  }
  // Only the list the format needs is read; the other stays empty in the model even if the JSON
  // has it.
  const auto error = model.format == BookFormat::Epub ? readChapters(root, model) : readBlocks(root, model);
  if (error) return *error;
  return model;
}

}  // namespace tessaryn::publishing
