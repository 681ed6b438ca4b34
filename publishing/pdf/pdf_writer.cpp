/*
 * Typesets the book into an in-memory PDF canvas, then finishes the document before its bytes are
 * moved out, since cairo writes the end only then.
 */
#include "pdf_writer.h"

#include "canvas.h"
#include "typeset.h"

namespace tessaryn::publishing {

Result<PdfFile> writePdf(const BookModel& book, const std::function<bool()>& cancelled) {
  pdf::PdfCanvas canvas(book.title, book.author);
  auto summary = pdf::typeset(book, canvas, cancelled);
  if (!summary) return summary.error();
  if (!canvas.finish()) return Error{ErrorCode::pdfCannotBeWritten};
  return PdfFile{std::move(canvas.bytes()), summary.value().pages, summary.value().notice};
}

}  // namespace tessaryn::publishing
