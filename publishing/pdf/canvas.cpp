/*
 * Hands out a cairo context for each page, either over a PDF that grows in memory or over one
 * recording per page. The PDF side keeps a single context and resizes its surface before each
 * page, while the recording side makes a new context each time. Calls go beginPage, draw, endPage,
 * and a PDF needs finish() before its bytes are complete.
 */
#include "canvas.h"

#include <cairo-pdf.h>

namespace tessaryn::publishing::pdf {
namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PdfCanvas::PdfCanvas(const std::string& title, const std::string& author) {
  // Cairo writes through this address until the surface is finished, so the canvas must stay where
  // it is.
  surface_ = cairo_pdf_surface_create_for_stream(appendBytes, &bytes_, 595.0, 842.0);
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_AUTHOR, author.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Tessaryn");
  cr_ = cairo_create(surface_);
}

PdfCanvas::~PdfCanvas() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

cairo_t* PdfCanvas::beginPage(double width, double height) {
  cairo_pdf_surface_set_size(surface_, width, height);
  return cr_;
}

void PdfCanvas::endPage() { cairo_show_page(cr_); }

bool PdfCanvas::finish() {
  // Read before the context goes, since drawing errors stay on it.
  const bool drawn = cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr_);
  cr_ = nullptr;
  cairo_surface_finish(surface_);
  return drawn && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

RecordingCanvas::~RecordingCanvas() {
  if (cr_) cairo_destroy(cr_);
}

cairo_t* RecordingCanvas::beginPage(double width, double height) {
  const cairo_rectangle_t extents{0, 0, width, height};
  pages_.emplace_back(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
  cr_ = cairo_create(pages_.back().get());
  return cr_;
}

void RecordingCanvas::endPage() {
  cairo_destroy(cr_);
  cr_ = nullptr;
}

}  // namespace tessaryn::publishing::pdf
