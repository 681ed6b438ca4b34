// Where typeset pages go: a PDF file, or recordings a print job replays.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace tessaryn::publishing::pdf {

class PageCanvas {
 public:
  virtual ~PageCanvas() = default;
  // A drawing context for one page of `width` × `height` points, valid until endPage().
  virtual cairo_t* beginPage(double width, double height) = 0;
  virtual void endPage() = 0;
};

// Pages written straight into a PDF held in memory.
class PdfCanvas final : public PageCanvas {
 public:
  PdfCanvas(const std::string& title, const std::string& author);
  ~PdfCanvas() override;
  cairo_t* beginPage(double width, double height) override;
  void endPage() override;
  // Ends the document; false when cairo could not write it.
  bool finish();
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

struct SurfaceUnref {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using RecordedPage = std::unique_ptr<cairo_surface_t, SurfaceUnref>;

// Each page kept as a recording, replayed later onto any cairo context.
class RecordingCanvas final : public PageCanvas {
 public:
  ~RecordingCanvas() override;
  cairo_t* beginPage(double width, double height) override;
  void endPage() override;
  const std::vector<RecordedPage>& pages() const { return pages_; }

 private:
  std::vector<RecordedPage> pages_;
  cairo_t* cr_ = nullptr;
};

}  // namespace tessaryn::publishing::pdf
