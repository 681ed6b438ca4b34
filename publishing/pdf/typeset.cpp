/*
 * Sets a whole book onto a PageCanvas, through layout, pagination and drawing. The styled flow is
 * split wherever a block asks for a new page, and each piece is laid out and paginated on a worker
 * thread by setChunk(), with Pango objects of its own. The calling thread takes the pieces back in
 * book order, draws them and keeps the page counts, so it alone touches the canvas. The font is
 * chosen once, before any worker starts. Cancelling stops the drawing but still waits for the
 * workers already launched.
 */
#include "typeset.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "line_painter.h"
#include "page_styles.h"
#include "paginate.h"

namespace tessaryn::publishing::pdf {
namespace {

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;
using FontMapPtr = std::unique_ptr<PangoFontMap, GObjectUnref>;
using ContextPtr = std::unique_ptr<PangoContext, GObjectUnref>;
using DescriptionPtr = std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)>;

// Text Pango can take as it is: valid UTF-8, control characters as spaces.
std::string clean(const std::string& text) {
  // Validity comes first because the GLib character functions below expect valid UTF-8. Bad bytes
  // come back as U+FFFD.
  std::unique_ptr<gchar, decltype(&g_free)> valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())),
                                                  g_free);
  const std::string in(valid.get());
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t next = static_cast<std::size_t>(g_utf8_next_char(in.data() + i) - in.data());
    const gunichar c = g_utf8_get_char(in.data() + i);
    // Line feeds turn into spaces too, so a block stays one paragraph for Pango, with a single
    // first-line indent. U+00A0 lies just past the range and survives, which the grouped word
    // count needs.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029) out += ' ';
    else if (c != 0xFFFE && c != 0xFFFF) out.append(in, i, next - i);
    i = next;
  }
  return out;
}

std::string upper(const std::string& text) {
  std::unique_ptr<gchar, decltype(&g_free)> up(g_utf8_strup(text.c_str(), -1), g_free);
  return up.get();
}

// At most `limit` characters, with "…" where it was cut.
std::string shortened(const std::string& text, long limit) {
  if (g_utf8_strlen(text.c_str(), -1) <= limit) return text;
  // One place is kept for the ellipsis: with a limit of 40, a text of 41 characters keeps 39.
  const char* cut = g_utf8_offset_to_pointer(text.c_str(), limit - 1);
  return std::string(text.c_str(), cut) + "…";
}

std::string groupedNumber(long n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Groups count from the right: in 80000 the gap falls before index 2, where three digits
    // remain, and the no-break space keeps the number on one line.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u00A0";
    out += digits[i];
  }
  return out;
}

PangoAlignment pangoAlign(Align a) {
  return a == Align::Centre ? PANGO_ALIGN_CENTER : a == Align::Right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
}

// One block laid out: its lines and where each starts across the page.
struct SetBlock {
  LayoutPtr layout;
  // Owned by layout, so these pointers hold only as long as it lives and its text and settings
  // stay untouched.
  std::vector<PangoLayoutLine*> lines;
  std::vector<double> lineX;
};

// A font map of its own and the book's font: Pango objects are used by one
// thread at a time, so each chapter set on a worker gets its own.
struct Fonts {
  FontMapPtr map{pango_cairo_font_map_new()};
  ContextPtr context{pango_font_map_create_context(map.get())};
  DescriptionPtr font{pango_font_description_new(), pango_font_description_free};

  explicit Fonts(double size) {
    // At 72 dots per inch one point is one cairo unit, so font sizes match the page's own measure.
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map.get()), 72.0);
    // Unhinted outlines and metrics: the same line breaks at every size a reader shows.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context.get(), options);
    cairo_font_options_destroy(options);
    pango_font_description_set_size(font.get(), static_cast<gint>(size * PANGO_SCALE));
  }

  void use(const std::string& family) { pango_font_description_set_family(font.get(), family.c_str()); }

  // The family fontconfig gives for `family`: itself, or what stands in for it.
  std::string resolved(const std::string& family) {
    DescriptionPtr d(pango_font_description_from_string(family.c_str()), pango_font_description_free);
    pango_font_description_set_size(d.get(), 12 * PANGO_SCALE);
    PangoFont* loaded = pango_font_map_load_font(map.get(), context.get(), d.get());
    // An empty name means no font could be loaded, which chooseFont() answers with "serif".
    if (!loaded) return {};
    DescriptionPtr described(pango_font_describe(loaded), pango_font_description_free);
    g_object_unref(loaded);
    const char* name = pango_font_description_get_family(described.get());
    return name ? name : "";
  }

  LayoutPtr layoutOf(const std::vector<Run>& runs, const BlockStyle& style) {
    std::string text;
    PangoAttrList* attrs = pango_attr_list_new();
    for (const Run& run : runs) {
      // Cleaned and upper-cased before its length is taken, since Pango attributes count bytes of
      // the final text: after "Le ", a bold "mot" covers bytes 3 to 6, the end not included.
      const std::string piece = style.upper ? upper(clean(run.text)) : clean(run.text);
      const auto from = static_cast<guint>(text.size());
      text += piece;
      const auto to = static_cast<guint>(text.size());
      if (run.bold || style.bold) {
        PangoAttribute* a = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
        a->start_index = from, a->end_index = to;
        pango_attr_list_insert(attrs, a);
      }
      if (run.italic || style.italic) {
        PangoAttribute* a = pango_attr_style_new(PANGO_STYLE_ITALIC);
        a->start_index = from, a->end_index = to;
        pango_attr_list_insert(attrs, a);
      }
    }
    // A word cut at a line's end stays one word for a reader that copies it.
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    LayoutPtr layout(pango_layout_new(context.get()));
    pango_layout_set_font_description(layout.get(), font.get());
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_width(layout.get(), static_cast<int>(style.width * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout.get(), pangoAlign(style.align));
    pango_layout_set_indent(layout.get(), static_cast<int>(style.firstIndent * PANGO_SCALE));
    return layout;
  }

  SetBlock setBlock(const FlowBlock& block) {
    SetBlock set{layoutOf(block.runs, block.style), {}, {}};
    PangoLayoutIter* iter = pango_layout_get_iter(set.layout.get());
    // Empty text still gives one line, so an empty block takes a row.
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      set.lines.push_back(pango_layout_iter_get_line_readonly(iter));
      // logical.x already holds the alignment and first-line indent, measured from the layout's
      // left edge, so only the block's own margin is added.
      set.lineX.push_back(block.style.left + static_cast<double>(logical.x) / PANGO_SCALE);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return set;
  }
};

// Blocks that begin on a new page (a chapter, an act), laid out and cut into pages.
struct SetChunk {
  std::unique_ptr<Fonts> fonts;
  std::vector<SetBlock> blocks;
  std::vector<Page> pages;
  std::vector<std::string> cues;  // by speech number
};

SetChunk setChunk(const std::vector<FlowBlock>& flow, std::size_t start, std::size_t end, const PageGeometry& page,
                  const std::string& family) {
  SetChunk chunk{std::make_unique<Fonts>(page.size), {}, {}, {}};
  chunk.fonts->use(family);
  std::vector<FlowItem> items;
  for (std::size_t i = start; i < end; ++i) {
    const FlowBlock& b = flow[i];
    chunk.blocks.push_back(chunk.fonts->setBlock(b));
    FlowItem item;
    item.lines = static_cast<int>(chunk.blocks.back().lines.size());
    item.gapBefore = b.style.gapBefore;
    item.newPage = b.style.newPage;
    // On an A4 manuscript page of 29 rows the chapter heading starts at row 9, counting from 0.
    item.firstRow = b.style.thirdDown ? page.rows / 3 : 0;
    item.keepWithNext = b.style.keepWithNext;
    item.minSplit = b.style.minSplit;
    item.speech = b.speech;
    item.isCue = b.isCue;
    items.push_back(item);
    if (b.isCue) {
      // Speech numbers run through the whole book, so in a later act the slots before its first
      // speech stay empty.
      if (chunk.cues.size() <= static_cast<std::size_t>(b.speech)) chunk.cues.resize(b.speech + 1);
      chunk.cues[b.speech] = upper(clean(b.cue));
    }
  }
  chunk.pages = paginate(items, page.rows);
  return chunk;
}

class Typesetter {
 public:
  Typesetter(const BookModel& book, PageCanvas& canvas, const std::function<bool()>& cancelled)
      : book_(book), canvas_(canvas), cancelled_(cancelled), page_(geometryFor(book.layout, book.paper)),
        fonts_(page_.size) {
    chooseFont();
  }

  Result<TypesetSummary> run() {
    if (book_.titlePage) {
      cairo_t* cr = canvas_.beginPage(page_.width, page_.height);
      drawTitlePage(cr);
      canvas_.endPage();
      ++physical_;
    }
    const std::vector<FlowBlock> flow = flowFor(book_, page_);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t start = 0; start < flow.size();) {
      // Starts one past start, because the block that opens a range may have newPage itself. With
      // newPage on blocks 0, 4 and 9 of 12, the ranges are 0-4, 4-9 and 9-12, end excluded; a
      // screenplay is one range.
      std::size_t end = start + 1;
      while (end < flow.size() && !flow[end].style.newPage) ++end;
      ranges.emplace_back(start, end);
      start = end;
    }
    // Chapters are laid out ahead on workers, a few at a time (memory stays
    // bounded), and drawn here in book order.
    const std::size_t ahead = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::deque<std::future<SetChunk>> coming;
    std::size_t next = 0;
    // Tops the queue up to ahead. hardware_concurrency() may answer 0, which the clamp turns into
    // 1, so there is still a chunk to wait for while ranges remain.
    auto launch = [&] {
      while (next < ranges.size() && coming.size() < ahead) {
        const auto [start, end] = ranges[next++];
        // launch::async starts the work on a thread of its own instead of leaving it for get().
        // The lambda points at flow and at this object, so both must outlast the futures.
        coming.push_back(std::async(std::launch::async, [&flow, start, end, this] {
          return setChunk(flow, start, end, page_, family_);
        }));
      }
    };
    launch();
    bool stopped = false;
    while (!coming.empty()) {
      SetChunk chunk = coming.front().get();
      coming.pop_front();
      // After a cancel the loop goes on only to collect what was launched, drawing and launching
      // nothing more.
      if (!stopped) stopped = !draw(chunk);
      if (!stopped) launch();
    }
    if (stopped) return Error{ErrorCode::exportCancelled};
    if (physical_ == 0) {  // an empty book is still one page
      canvas_.beginPage(page_.width, page_.height);
      canvas_.endPage();
      ++physical_;
    }
    return TypesetSummary{physical_, notice_};
  }

 private:
  // The layout's font, or the one standing in for it, said in the notice.
  void chooseFont() {
    std::vector<std::string> wanted{page_.family};
    if (book_.layout == PdfLayout::Screenplay) wanted.push_back("Liberation Mono");
    std::string got;
    for (const std::string& family : wanted) {
      // Asking for a family that is not installed gives back another one's name, so a family
      // counts as present only when its own name returns, case aside.
      got = fonts_.resolved(family);
      if (g_ascii_strcasecmp(got.c_str(), family.c_str()) == 0) {
        family_ = family;
        break;
      }
    }
    if (family_.empty()) {
      family_ = got.empty() ? "serif" : got;
      notice_ = Error{ErrorCode::fontReplaced, page_.family}.because(Error{ErrorCode::fontStandIn, family_});
    }
    fonts_.use(family_);
  }

  // The baseline lies 0.8 of the font size below the top of its row: row 0 of a screenplay is at
  // 72 + 9.6 = 81.6 points.
  double baseline(int row) const { return page_.top + row * page_.pitch + page_.size * 0.8; }

  bool draw(const SetChunk& chunk) {
    for (const Page& page : chunk.pages) {
      // Asked once per page, before it begins, so a cancel leaves no page half drawn; an empty
      // function means no cancelling.
      if (cancelled_ && cancelled_()) return false;
      cairo_t* cr = canvas_.beginPage(page_.width, page_.height);
      ++physical_;
      ++counted_;
      drawRunningHead(cr);
      for (const Slice& s : page.slices) {
        const SetBlock& b = chunk.blocks[s.item];
        for (int k = 0; k < s.lineCount; ++k) {
          paintLine(cr, b.lines[s.firstLine + k], b.lineX[s.firstLine + k], baseline(s.row + k));
        }
      }
      // The screenplay's cue column, 266.4 points from the left edge; keep it in step with the 3.7
      // in screenplayFlow().
      const double cueLeft = 3.7 * 72;
      if (page.contdSpeech >= 0 && static_cast<std::size_t>(page.contdSpeech) < chunk.cues.size())
        drawLine(cr, chunk.cues[page.contdSpeech] + " (CONT'D)", cueLeft, baseline(0));
      if (page.moreRow >= 0) drawLine(cr, "(MORE)", cueLeft, baseline(page.moreRow));
      canvas_.endPage();
    }
    return true;
  }

  // y is a baseline here, whereas drawBlock() takes a top edge. Only the first laid-out line is
  // drawn, as these labels have a single row.
  void drawLine(cairo_t* cr, const std::string& text, double x, double y) {
    LayoutPtr l = fonts_.layoutOf({Run{text}}, BlockStyle{.width = page_.width - x - page_.right});
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(l.get(), 0));
  }

  // Draws a block of text whose top is at `top`; returns its height.
  double drawBlock(cairo_t* cr, const std::string& text, double top, Align align, bool bold = false) {
    // Centred on the page itself, whatever the binding margin.
    const double left = align == Align::Centre ? page_.right : page_.left;
    // On a Letter screenplay, left 72 and width 612 - 72 - 72 = 468 put the centre at 306, half
    // the page, although the left margin is 108.
    BlockStyle style{.left = left, .width = page_.width - left - page_.right, .align = align};
    style.bold = bold;
    LayoutPtr l = fonts_.layoutOf({Run{text}}, style);
    cairo_move_to(cr, style.left, top);
    pango_cairo_show_layout(cr, l.get());
    int w = 0, h = 0;
    pango_layout_get_size(l.get(), &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
  }

  void drawRunningHead(cairo_t* cr) {
    // A manuscript counts the title page, so the first text page after one is headed 2. Scripts
    // number the text alone, and their first page shows no number.
    const bool counted = book_.layout == PdfLayout::Manuscript ? physical_ >= 2 : counted_ >= 2;
    if (!counted) return;
    const int number = book_.layout == PdfLayout::Manuscript ? physical_ : counted_;
    const std::string head =
        page_.header ? shortened(clean(book_.author), 40) + " / " + upper(shortened(clean(book_.title), 40)) + " / " +
                           std::to_string(number)
                     : std::to_string(number) + ".";
    drawBlock(cr, head, page_.top / 2 - page_.size / 2, Align::Right);
  }

  void drawTitlePage(cairo_t* cr) {
    const std::string title = clean(book_.title), author = clean(book_.author);
    const double line = page_.size * 1.2;
    if (book_.layout == PdfLayout::Manuscript) {
      double y = page_.top + drawBlock(cr, author, page_.top, Align::Left);
      if (!book_.contact.empty()) drawBlock(cr, clean(book_.contact), y, Align::Left);
      drawBlock(cr, "environ " + groupedNumber(roundedWords(bodyWords(book_))) + " mots", page_.top, Align::Right);
      y = page_.height * 0.4;
      y += drawBlock(cr, upper(title), y, Align::Centre) + line;
      drawBlock(cr, "par " + author, y, Align::Centre);
      return;
    }
    const bool script = book_.layout == PdfLayout::Screenplay;
    double y = page_.height / 3;
    // drawBlock() returns the height used, so a title that wraps pushes the names below it down.
    y += drawBlock(cr, script ? upper(title) : title, y, Align::Centre, !script) + 2 * line;
    if (script) y += drawBlock(cr, "Écrit par", y, Align::Centre) + line;
    drawBlock(cr, author, y, Align::Centre);
    if (!book_.contact.empty()) drawBlock(cr, clean(book_.contact), page_.height - page_.top - 4 * line, Align::Left);
  }

  const BookModel& book_;
  PageCanvas& canvas_;
  const std::function<bool()>& cancelled_;
  // Declared before fonts_, which takes its size from it at construction.
  const PageGeometry page_;
  Fonts fonts_;  // the title page's and running heads'
  std::string family_;
  std::optional<Error> notice_;
  int physical_ = 0;  // pages drawn, the title page included
  int counted_ = 0;   // pages of the text itself
};

}  // namespace

Result<TypesetSummary> typeset(const BookModel& book, PageCanvas& canvas, const std::function<bool()>& cancelled) {
  return Typesetter(book, canvas, cancelled).run();
}

}  // namespace tessaryn::publishing::pdf
