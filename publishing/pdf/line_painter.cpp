#include "line_painter.h"

#include <string>
#include <vector>

namespace tessaryn::publishing::pdf {
namespace {

bool drawsEveryGlyph(const PangoGlyphString* glyphs) {
  for (int i = 0; i < glyphs->num_glyphs; ++i)
    if (glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG) return false;
  return true;
}

// A right-to-left run: glyphs left to right, each cluster given its own text,
// the clusters' texts laid end to end in the same order. False, and nothing
// drawn, when the run's clusters do not read right to left.
bool paintRightToLeft(cairo_t* cr, PangoGlyphItem* run, const char* text, double x, double baseline) {
  const PangoGlyphString* g = run->glyphs;
  const PangoItem* item = run->item;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  double at = x;
  for (int i = 0; i < g->num_glyphs;) {
    // The glyphs of one cluster share its first byte; the cluster ends where
    // the next one (to its left in the text) begins.
    const int start = g->log_clusters[i];
    int j = i;
    int glyphCount = 0;
    for (; j < g->num_glyphs && g->log_clusters[j] == start; ++j) {
      const PangoGlyphInfo& info = g->glyphs[j];
      if (info.glyph != PANGO_GLYPH_EMPTY) {
        glyphs.push_back({info.glyph, at + static_cast<double>(info.geometry.x_offset) / PANGO_SCALE,
                          baseline + static_cast<double>(info.geometry.y_offset) / PANGO_SCALE});
        ++glyphCount;
      }
      at += static_cast<double>(info.geometry.width) / PANGO_SCALE;
    }
    const int end = i > 0 ? g->log_clusters[i - 1] : item->length;
    const int bytes = end - start;
    if (bytes < 0 || start < 0 || end > item->length) return false;
    utf8.append(text + item->offset + start, static_cast<size_t>(bytes));
    clusters.push_back({bytes, glyphCount});
    i = j;
  }
  cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                         static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                         static_cast<cairo_text_cluster_flags_t>(0));
  return true;
}

}  // namespace

void paintLine(cairo_t* cr, PangoLayoutLine* line, double x, double baseline) {
  const char* text = pango_layout_get_text(line->layout);
  double at = x;
  for (GSList* l = line->runs; l; l = l->next) {
    auto* run = static_cast<PangoGlyphItem*>(l->data);
    const double width = static_cast<double>(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE;
    if ((run->item->analysis.level & 1) && drawsEveryGlyph(run->glyphs)) {
      cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
      if (font) {
        cairo_set_scaled_font(cr, font);
        if (paintRightToLeft(cr, run, text, at, baseline)) {
          at += width;
          continue;
        }
      }
    }
    cairo_move_to(cr, at, baseline);
    pango_cairo_show_glyph_item(cr, text, run);
    at += width;
  }
}

}  // namespace tessaryn::publishing::pdf
