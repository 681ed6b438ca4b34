/*
 * Checks paginate, which lays a list of flow items out on pages of a fixed number of rows. Every
 * layout first goes through expectWhole, which proves that no line was lost, repeated or put on a
 * taken row; the tests then check where the breaks fall. The small builders describe screenplay
 * elements by their line count, gap and splitting rules. The last test uses the same function for
 * book pages, with another height and chapter openings.
 */
#include <gtest/gtest.h>

#include "pdf/paginate.h"

namespace tessaryn::publishing::pdf {
namespace {

constexpr int kRows = 54;  // a US Letter screenplay page

FlowItem scene() { return {.lines = 1, .gapBefore = 1, .keepWithNext = true}; }
// minSplit is the fewest lines that may stand on either side of a page break.
FlowItem action(int lines) { return {.lines = lines, .gapBefore = 1, .minSplit = 2}; }
// The cue and its dialogue share a speech number, by which a page break inside the speech is
// recognised and marked as continued.
FlowItem cue(int speech) { return {.lines = 1, .gapBefore = 1, .keepWithNext = true, .speech = speech, .isCue = true}; }
FlowItem dialog(int lines, int speech) { return {.lines = lines, .minSplit = 2, .speech = speech}; }

// Every line placed once, in order, inside the page, never two on one row.
void expectWhole(const std::vector<FlowItem>& items, const std::vector<Page>& pages) {
  // These two follow the next line that must appear: the item and the line within it. Slices have
  // to match them exactly, which rules out gaps, repeats and changes of order.
  std::size_t item = 0;
  int line = 0;
  for (const Page& page : pages) {
    // On a page that continues a speech, row 0 is taken by the name, so the first slice must start
    // at row 1 or lower.
    int lastRow = page.contdSpeech >= 0 ? 0 : -1;
    for (const Slice& s : page.slices) {
      while (item < items.size() && line == items[item].lines) ++item, line = 0;
      ASSERT_EQ(s.item, item);
      ASSERT_EQ(s.firstLine, line);
      EXPECT_GT(s.row, lastRow);
      EXPECT_LE(s.row + s.lineCount, kRows);
      lastRow = s.row + s.lineCount - 1;
      line += s.lineCount;
    }
    if (page.moreRow >= 0) {
      // The (MORE) line needs a row of its own below the last slice.
      EXPECT_GT(page.moreRow, lastRow);
      EXPECT_LT(page.moreRow, kRows);
    }
  }
  while (item < items.size() && line == items[item].lines) ++item, line = 0;
  EXPECT_EQ(item, items.size());
}

// Action lines that fill a page down to row `row`.
std::vector<FlowItem> filledTo(int row) { return {action(row)}; }

TEST(ScreenplayPages, FollowTheRulesOfAScriptPage) {
  struct Case {
    const char* name;
    std::vector<FlowItem> items;
    std::size_t pages;
    // What the page after the first break starts with, and how the break reads.
    std::size_t secondPageFirstItem;
    // -1 means that no such line is printed.
    int firstPageMoreRow;
    int secondPageContd;
  };
  auto plus = [](std::vector<FlowItem> a, std::vector<FlowItem> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // In the dialogue case the action fills rows 0 to 47, the gap is row 48 and the cue row 49.
  // Speech can use rows 50 to 52, and (MORE) takes row 53. That last row is not given to speech:
  // with 49 rows of action the cue would stand on row 50, leaving rows 51 and 52 for three lines,
  // and a split of 2 and 1 is not allowed, so cue and speech move together.
  const Case cases[] = {
      {"a three-page scene", {scene(), action(150)}, 3, 1, -1, -1},
      {"a dialogue over a break carries (MORE) and (CONT'D)", plus(filledTo(48), {cue(0), dialog(10, 0)}), 2, 2,
       53, 0},
      {"a heading at the foot goes to the next page", plus(filledTo(52), {scene(), action(3)}), 2, 1, -1, -1},
      {"a heading keeps the start of its action", plus(filledTo(51), {scene(), action(4)}), 2, 1, -1, -1},
      {"a cue never ends a page", plus(filledTo(51), {cue(0), dialog(1, 0)}), 2, 1, -1, -1},
      {"three lines of dialogue cannot leave two on each side", plus(filledTo(49), {cue(0), dialog(3, 0)}), 2, 1,
       -1, -1},
      {"a break between a parenthetical and its line still continues the speech",
       plus(filledTo(49), {cue(0), dialog(1, 0), dialog(1, 0), dialog(4, 0)}), 2, 4, 53, 0},
      {"a scene taller than a page is cut where the page ends", {scene(), action(200)}, 4, 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pages = paginate(c.items, kRows);
    expectWhole(c.items, pages);
    // Fatal, because pages[1] is read next; every case expects at least two pages.
    ASSERT_EQ(pages.size(), c.pages);
    EXPECT_EQ(pages[1].slices.front().item, c.secondPageFirstItem);
    EXPECT_EQ(pages[0].moreRow, c.firstPageMoreRow);
    EXPECT_EQ(pages[1].contdSpeech, c.secondPageContd);
    // A heading or a cue is never the last line of a page.
    for (const Page& p : pages) EXPECT_FALSE(c.items[p.slices.back().item].keepWithNext && &p != &pages.back());
  }
}

TEST(ScreenplayPages, ACutDialogueLeavesTwoLinesOnEachSide) {
  const std::vector<FlowItem> items{action(48), cue(0), dialog(10, 0)};
  const auto pages = paginate(items, kRows);
  expectWhole(items, pages);
  const Slice& before = pages[0].slices.back();
  ASSERT_EQ(before.item, 2u);
  EXPECT_GE(before.lineCount, 2);
  EXPECT_EQ(pages[1].slices.front().row, 1);  // row 0 holds "NAME (CONT'D)"
  EXPECT_GE(pages[1].slices.front().lineCount, 2);
}

TEST(BookPages, ChaptersStartAThirdDownAndGapsDropAtTheTop) {
  const std::vector<FlowItem> items{
      {.lines = 1, .newPage = true, .firstRow = 9, .keepWithNext = true},
      {.lines = 30, .gapBefore = 1, .minSplit = 2},
      {.lines = 2, .gapBefore = 3},
      {.lines = 1, .newPage = true, .firstRow = 9, .keepWithNext = true},
  };
  // On a page of 29 rows the chapter title stands on row 9 and its text starts on row 11, after a
  // gap of one. Rows 11 to 28 hold at most 18 of the 30 lines, and the rest go on from row 0 of
  // the next page. The second title opens a third page though the second still has room.
  const auto pages = paginate(items, 29);
  expectWhole(items, pages);  // rows checked against kRows, looser than 29
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].slices[0].row, 9);
  EXPECT_EQ(pages[0].slices[1].row, 11);
  EXPECT_EQ(pages[1].slices[0].row, 0);
  EXPECT_EQ(pages[2].slices[0].row, 9);
  // An empty flow still gives one page, with nothing on it.
  EXPECT_TRUE(paginate({}, 29).size() == 1 && paginate({}, 29)[0].slices.empty());
}

}  // namespace
}  // namespace tessaryn::publishing::pdf
