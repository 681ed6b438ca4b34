#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tessaryn::publishing {

enum class BookFormat { Epub, Docx, Odt, Pdf };

// How a PDF book is laid out; follows the project type.
enum class PdfLayout { Manuscript, Screenplay, Play };
enum class PaperSize { A4, Letter };

// One EPUB chapter: a plain-text title and the inner markup of its body.
struct Chapter {
  std::string title;
  std::string xhtml;
};

struct Run {
  std::string text;
  bool bold = false;
  bool italic = false;
};

// El: one typed block of a screenplay or play (`element` holds its type).
enum class BlockKind { Title, Author, H1, H2, P, El };

// One block of a Word or OpenDocument book: text for the headings, runs for "p".
struct Block {
  BlockKind kind = BlockKind::P;
  std::string text;
  std::vector<Run> runs;
  std::string element;  // El: "scene", "action", "character", "dialog", "paren", "transition", "dida"
};

struct BookModel {
  BookFormat format = BookFormat::Epub;
  std::string title;
  std::string author;
  std::vector<Chapter> chapters;  // EPUB
  std::vector<Block> blocks;      // DOCX, ODT, PDF
  // PDF only.
  PdfLayout layout = PdfLayout::Manuscript;
  PaperSize paper = PaperSize::A4;
  bool titlePage = true;
  std::string contact;  // the title page's contact line
};

// Reads the model the page sends:
//   {"format":"epub","title","author","chapters":[{"title","xhtml"}…]}
//   {"format":"docx"|"odt","title","author","blocks":[{"t":"title"|"author"|"h1"|"h2","x"}|{"t":"p","runs":[{"t","b","i"}…]}…]}
//   {"format":"pdf","layout":"manuscript"|"screenplay"|"play","paper":"a4"|"letter","titlePage","contact",
//    "title","author","blocks":[… as above, or {"t":"el","el":TYPE,"x"}]}
// Missing texts are empty; a wrong type or an unknown kind is an error.
Result<BookModel> parseBookModel(std::string_view json);

}  // namespace tessaryn::publishing
