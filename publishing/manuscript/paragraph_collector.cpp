#include "manuscript/paragraph_collector.h"

#include <string_view>

#include "text/utf8.h"
#include "zip/inflate_raw.h"

namespace tessaryn::publishing {

std::size_t ParagraphCollector::open(int level) {
  spans_.push_back({buffer_.size(), std::string::npos, level});
  return spans_.size() - 1;
}

void ParagraphCollector::close(std::size_t index) { spans_[index].end = buffer_.size(); }

Result<std::vector<Paragraph>> ParagraphCollector::finish() const {
  // Deeply nested paragraphs repeat their inner text; bound the total.
  std::size_t total = 0;
  for (const Span& s : spans_) {
    const std::size_t end = s.end == std::string::npos ? buffer_.size() : s.end;
    total += end - s.begin;
    if (total > kMaxInflatedSize) return Error{ErrorCode::documentTooLarge};
  }
  std::vector<Paragraph> out;
  out.reserve(spans_.size());
  const std::string_view all(buffer_);
  for (const Span& s : spans_) {
    // A paragraph still open when the XML broke off ends with the text read.
    const std::size_t end = s.end == std::string::npos ? buffer_.size() : s.end;
    // Character references may have produced ill-formed UTF-8 (lone surrogates).
    const std::string clean = decodeUtf8(all.substr(s.begin, end - s.begin));
    out.push_back({std::string(trimSpace(clean)), s.level});
  }
  return out;
}

}  // namespace tessaryn::publishing
