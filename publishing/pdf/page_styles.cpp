/*
 * Turns a book's blocks into styled flow blocks for one of three layouts, and counts the words for
 * a title page. geometryFor() comes first, because its margins give manuscript and play blocks
 * their place and width. Each layout has a function that walks the blocks once, in order, carrying
 * a little state between them: whether to indent, or which speech is open. Nothing is measured
 * here; gaps are in rows and widths in points, for the layout and pagination that follow.
 */
#include "page_styles.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace tessaryn::publishing::pdf {
namespace {

constexpr double kInch = 72.0;
constexpr double kCm = 72.0 / 2.54;

std::string plainText(const Block& block) {
  if (block.kind != BlockKind::P) return block.text;
  std::string out;
  for (const Run& r : block.runs) out += r.text;
  return out;
}

// "*", "* * *", "#", "⁂", "~": an author's own mark between two scenes.
bool isSceneBreakMark(const std::string& text) {
  bool ink = false;
  long count = 0;
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_isspace(c)) continue;
    if (c != '*' && c != '#' && c != 0x2042 && c != '~' && c != 0x2022) return false;
    ink = true;
    // Up to five marks count, so "*****" is a break and six asterisks are ordinary text.
    if (++count > 5) return false;
  }
  // Empty or blank text holds no mark and is not a break.
  return ink;
}

std::vector<Run> plainRuns(const std::string& text) { return {Run{text, false, false}}; }

struct Builder {
  const PageGeometry& page;
  std::vector<FlowBlock> out;
  double contentWidth() const { return page.width - page.left - page.right; }

  BlockStyle body() const {
    BlockStyle s;
    s.left = page.left;
    s.width = contentWidth();
    return s;
  }
  void add(BlockStyle style, std::vector<Run> runs, int speech = -1, bool cue = false) {
    FlowBlock b{style, std::move(runs), speech, cue, {}};
    // Read from b.runs, as the runs were moved there a line above.
    if (cue && !b.runs.empty()) b.cue = b.runs.front().text;
    out.push_back(std::move(b));
  }
};

void manuscriptFlow(const BookModel& book, Builder& f) {
  bool indent = false;   // the first paragraph after a heading or a break starts flush
  bool afterHeading = false;
  auto sceneBreak = [&] {
    BlockStyle s = f.body();
    s.align = Align::Centre;
    // The mark takes the next paragraph with it, so it does not end a page alone unless a chapter
    // or nothing follows.
    s.keepWithNext = true;
    f.add(s, plainRuns("#"));
    indent = false;
  };
  for (const Block& b : book.blocks) {
    switch (b.kind) {
      case BlockKind::Title:
      case BlockKind::Author:
      case BlockKind::El:
        if (b.kind == BlockKind::El) {
          BlockStyle s = f.body();
          s.firstIndent = indent ? 36 : 0;
          s.minSplit = 2;
          f.add(s, plainRuns(b.text));
          indent = true;
        }
        break;
      case BlockKind::H1: {
        BlockStyle s = f.body();
        s.align = Align::Centre;
        // newPage is set even for the first chapter, because the pager uses the starting row only
        // together with it.
        s.newPage = s.thirdDown = s.keepWithNext = true;
        f.add(s, plainRuns(b.text));
        indent = false;
        afterHeading = true;
        continue;
      }
      case BlockKind::H2:
        // Straight after a chapter heading no "#" is added; elsewhere the subheading gives way to
        // the mark, and its own words are not set.
        if (!afterHeading) sceneBreak();
        break;
      case BlockKind::P: {
        if (isSceneBreakMark(plainText(b))) {
          sceneBreak();
          break;
        }
        BlockStyle s = f.body();
        s.firstIndent = indent ? 36 : 0;
        s.gapBefore = afterHeading ? 1 : 0;
        s.minSplit = 2;
        f.add(s, b.runs);
        indent = true;
        break;
      }
    }
    afterHeading = false;
  }
}

// Screenplay columns are fixed from the paper's left edge, the same on A4 and Letter: at(2.5, 3.5)
// starts at 180 points and is 252 wide.
BlockStyle at(double leftInches, double widthInches) {
  BlockStyle s;
  s.left = leftInches * kInch;
  s.width = widthInches * kInch;
  return s;
}

void screenplayFlow(const BookModel& book, Builder& f) {
  int speech = -1, speeches = 0;
  for (const Block& b : book.blocks) {
    if (b.kind == BlockKind::Title || b.kind == BlockKind::Author) continue;
    const std::string& el = b.kind == BlockKind::El ? b.element : std::string("action");
    const std::string text = b.kind == BlockKind::P ? plainText(b) : b.text;
    BlockStyle s;
    int inSpeech = -1;
    bool cue = false;
    if (el == "scene" || b.kind == BlockKind::H1 || b.kind == BlockKind::H2) {
      s = at(1.5, 6.0);
      s.upper = s.keepWithNext = true;
      s.gapBefore = 1;
    } else if (el == "character") {
      s = at(3.7, 2.8);
      s.upper = s.keepWithNext = true;
      s.gapBefore = 1;
      speech = speeches++;
      inSpeech = speech;
      cue = true;
    } else if (el == "paren" && speech >= 0) {
      s = at(3.1, 2.3);
      inSpeech = speech;
    } else if (el == "dialog" || el == "paren") {
      s = el == "dialog" ? at(2.5, 3.5) : at(3.1, 2.3);
      s.minSplit = 2;
      if (speech >= 0) inSpeech = speech;
      else s.gapBefore = 1;
    } else if (el == "transition") {
      s = at(1.5, 6.0);
      s.align = Align::Right;
      s.upper = true;
      s.gapBefore = 1;
    } else {  // action, and a stage direction met in a screenplay
      s = at(1.5, 6.0);
      s.italic = el == "dida";
      s.gapBefore = 1;
      s.minSplit = 2;
    }
    // A block outside the speech closes it. For cue, dialogue, action, dialogue the numbers run 0,
    // 0, -1, -1, and the last one stands alone with a blank row above.
    if (inSpeech < 0) speech = -1;
    f.add(s, plainRuns(text), inSpeech, cue);
  }
}

void playFlow(const BookModel& book, Builder& f) {
  int speech = -1, speeches = 0;
  bool first = true;
  for (const Block& b : book.blocks) {
    if (b.kind == BlockKind::Title || b.kind == BlockKind::Author) continue;
    BlockStyle s = f.body();
    int inSpeech = -1;
    bool cue = false;
    const std::string el = b.kind == BlockKind::El ? b.element : "";
    if (b.kind == BlockKind::H1) {
      s.align = Align::Centre;
      s.bold = s.upper = s.keepWithNext = true;
      // An act opens a page unless nothing has been set before it, title and author blocks not
      // counted.
      s.newPage = !first;
    } else if (b.kind == BlockKind::H2) {
      s.align = Align::Centre;
      s.bold = s.keepWithNext = true;
      s.gapBefore = 2;
    } else if (el == "character") {
      s.align = Align::Centre;
      s.upper = s.keepWithNext = true;
      s.gapBefore = 1;
      speech = speeches++;
      inSpeech = speech;
      cue = true;
    } else if (el == "dida" || el == "paren" || el == "action") {
      s.left += 1.0 * kInch;
      s.width -= 1.0 * kInch;
      s.italic = true;
      // A parenthetical stays in the open speech with no gap above it, while a stage direction or
      // an action ends the speech at the test below.
      s.gapBefore = el == "paren" ? 0 : 1;
      if (el == "paren" && speech >= 0) inSpeech = speech;
    } else {  // dialogue, and prose text met in a play
      s.minSplit = 2;
      if (speech >= 0) inSpeech = speech;
      else s.gapBefore = 1;
    }
    if (inSpeech < 0) speech = -1;
    f.add(s, b.kind == BlockKind::P ? b.runs : plainRuns(b.text), inSpeech, cue);
    first = false;
  }
}

}  // namespace

PageGeometry geometryFor(PdfLayout layout, PaperSize paper) {
  PageGeometry g;
  g.width = paper == PaperSize::A4 ? 595.28 : 612.0;
  g.height = paper == PaperSize::A4 ? 841.89 : 792.0;
  switch (layout) {
    case PdfLayout::Manuscript:
      g.top = g.left = g.right = 2.5 * kCm;
      g.pitch = 24;  // double spaced 12 pt
      g.family = "Liberation Serif";
      g.header = true;
      break;
    case PdfLayout::Screenplay:
      g.top = kInch;
      g.left = 1.5 * kInch;
      g.right = 1.0 * kInch;
      g.pitch = 12;  // six lines to the inch
      g.family = "Courier Prime";
      break;
    case PdfLayout::Play:
      g.top = g.left = g.right = kInch;
      g.pitch = 14;
      g.family = "Liberation Serif";
      break;
  }
  // The foot margin equals the top one, and a part row is dropped: a Letter screenplay has (792 -
  // 144) / 12 = 54 rows, an A4 one 58.
  g.rows = static_cast<int>(std::floor((g.height - 2 * g.top) / g.pitch));
  return g;
}

std::vector<FlowBlock> flowFor(const BookModel& book, const PageGeometry& page) {
  Builder f{page, {}};
  if (book.layout == PdfLayout::Manuscript) manuscriptFlow(book, f);
  else if (book.layout == PdfLayout::Screenplay) screenplayFlow(book, f);
  else playFlow(book, f);
  // out is a member of f, so without the move the whole vector would be copied.
  return std::move(f.out);
}

// A word is a stretch without spaces, so "Oui !" counts as two. Headings, title, author and scene
// marks are left out.
long bodyWords(const BookModel& book) {
  long words = 0;
  auto count = [&](const std::string& text) {
    bool inWord = false;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
      const bool space = g_unichar_isspace(g_utf8_get_char(p));
      if (!space && !inWord) ++words;
      inWord = !space;
    }
  };
  for (const Block& b : book.blocks) {
    if (b.kind == BlockKind::P) {
      std::string text;
      for (const Run& r : b.runs) text += r.text;
      if (!isSceneBreakMark(text)) count(text);
    } else if (b.kind == BlockKind::El) {
      count(b.text);
    }
  }
  return words;
}

long roundedWords(long words) {
  if (words <= 0) return 0;
  const long step = words < 10000 ? 100 : 1000;
  // Rounds to the nearest step but not down to zero: 1234 gives 1200, 12600 gives 13000, and 30
  // gives 100.
  return std::max(step, (words + step / 2) / step * step);
}

}  // namespace tessaryn::publishing::pdf
