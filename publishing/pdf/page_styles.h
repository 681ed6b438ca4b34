// The three page layouts as numbers: paper, margins, the row grid, and how
// each kind of block sits on it. Distances are in points (1/72 inch).
#pragma once

#include <string>
#include <vector>

#include "book_model.h"

namespace tessaryn::publishing::pdf {

enum class Align { Left, Centre, Right };

struct BlockStyle {
  double left = 0;     // from the page's left edge
  double width = 0;
  double firstIndent = 0;
  Align align = Align::Left;
  bool bold = false, italic = false, upper = false;
  int gapBefore = 0;
  bool keepWithNext = false;
  int minSplit = 1;
  bool newPage = false;
  bool thirdDown = false;  // starts a third of the way down its page
};

struct PageGeometry {
  double width = 0, height = 0;
  double top = 0, left = 0, right = 0;
  double pitch = 0;  // one row, baseline to baseline
  int rows = 0;
  std::string family;
  double size = 12;
  bool header = false;  // "Author / TITLE / page" (manuscript) rather than "page." (scripts)
};

// One block as it will be set: its style, its text (runs keep bold and italic).
struct FlowBlock {
  BlockStyle style;
  std::vector<Run> runs;
  int speech = -1;
  bool isCue = false;
  std::string cue;  // for a cue: the name that heads a continued page
};

PageGeometry geometryFor(PdfLayout layout, PaperSize paper);

// The book's blocks in page order, styled for the layout.
std::vector<FlowBlock> flowFor(const BookModel& book, const PageGeometry& page);

// Words of the body text, and the count a title page shows ("environ 80 000 mots").
long bodyWords(const BookModel& book);
long roundedWords(long words);

}  // namespace tessaryn::publishing::pdf
