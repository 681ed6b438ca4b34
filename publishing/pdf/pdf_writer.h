#pragma once

#include <functional>
#include <optional>
#include <string>

#include "book_model.h"
#include "result.h"

namespace tessaryn::publishing {

struct PdfFile {
  std::string bytes;
  int pages = 0;
  std::optional<Error> notice;  // a missing font and what stood in for it
};

// The PDF of a "pdf" book model, in its layout (manuscript, screenplay, play).
Result<PdfFile> writePdf(const BookModel& book, const std::function<bool()>& cancelled = {});

}  // namespace tessaryn::publishing
