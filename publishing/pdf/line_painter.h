// Draws one laid-out line with cairo, keeping the text behind every glyph
// so that a PDF reader copies it back. Right-to-left runs are written in the
// order they are seen, as PDF readers expect, each glyph with its own letters.
#pragma once

#include <pango/pangocairo.h>

namespace tessaryn::publishing::pdf {

// `x`, `baseline`: where the line starts and sits, in the context's units.
void paintLine(cairo_t* cr, PangoLayoutLine* line, double x, double baseline);

}  // namespace tessaryn::publishing::pdf
