// Sets a PDF book's pages with Pango onto a canvas: the title page, then the
// flow of blocks cut into pages, with their running heads.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "book_model.h"
#include "canvas.h"
#include "result.h"

namespace tessaryn::publishing::pdf {

struct TypesetSummary {
  int pages = 0;
  std::optional<Error> notice;  // a font that was missing and what stood in for it
};

// `cancelled` is asked between pages; a cancelled run ends with an error.
Result<TypesetSummary> typeset(const BookModel& book, PageCanvas& canvas,
                               const std::function<bool()>& cancelled = {});

}  // namespace tessaryn::publishing::pdf
