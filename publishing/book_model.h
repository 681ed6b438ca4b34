#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tessaryn::publishing {

enum class BookFormat { Epub, Docx, Odt };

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

enum class BlockKind { Title, Author, H1, H2, P };

// One block of a Word or OpenDocument book: text for the headings, runs for "p".
struct Block {
  BlockKind kind = BlockKind::P;
  std::string text;
  std::vector<Run> runs;
};

struct BookModel {
  BookFormat format = BookFormat::Epub;
  std::string title;
  std::string author;
  std::vector<Chapter> chapters;  // EPUB
  std::vector<Block> blocks;      // DOCX, ODT
};

// Reads the model the page sends:
//   {"format":"epub","title","author","chapters":[{"title","xhtml"}…]}
//   {"format":"docx"|"odt","title","author","blocks":[{"t":"title"|"author"|"h1"|"h2","x"}|{"t":"p","runs":[{"t","b","i"}…]}…]}
// Missing texts are empty; a wrong type or an unknown kind is an error.
Result<BookModel> parseBookModel(std::string_view json);

}  // namespace tessaryn::publishing
