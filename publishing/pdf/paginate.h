// Cuts a run of laid-out blocks into pages of fixed-height rows. Knows nothing
// of fonts: each block is a number of lines and a few rules, so the rules of
// a screenplay page can be checked on their own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessaryn::publishing::pdf {

struct FlowItem {
  int lines = 1;           // rows the block's text takes
  int gapBefore = 0;       // blank rows above it, dropped at the top of a page
  bool newPage = false;    // starts a page (a chapter, an act)
  int firstRow = 0;        // with newPage: the row it starts at (a chapter a third down)
  bool keepWithNext = false;  // never the last thing on a page (a heading, a cue)
  int minSplit = 1;        // fewest lines left on either side when cut
  // Part of one character's speech (cue, parenthetical, dialogue): a speech
  // cut by a page break carries (MORE) at the foot and NAME (CONT'D) at the head.
  int speech = -1;         // speech number, -1 when not part of one
  bool isCue = false;
};

// A piece of one item placed on a page: lines [firstLine, firstLine + lineCount) at `row`.
struct Slice {
  std::size_t item = 0;
  int firstLine = 0;
  int lineCount = 0;
  int row = 0;
};

struct Page {
  std::vector<Slice> slices;
  int moreRow = -1;      // row of "(MORE)", -1 when none
  int contdSpeech = -1;  // the speech continued from the page before ("NAME (CONT'D)" on row 0)
};

// Lays the items on pages of `rows` rows. Every line of every item is placed
// exactly once, in order; an item taller than a page is cut wherever it must.
std::vector<Page> paginate(const std::vector<FlowItem>& items, int rows);

}  // namespace tessaryn::publishing::pdf
