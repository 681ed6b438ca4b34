#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "manuscript.h"

namespace tessaryn::publishing {

// Gathers paragraph texts in one pass: all counted text goes into one buffer
// in document order and each paragraph keeps its span of it, so a paragraph
// nested in another also counts in the outer one at no extra cost.
class ParagraphCollector {
 public:
  // Opens a paragraph; returns its index.
  std::size_t open(int level);
  void close(std::size_t index);
  void appendText(const char* text) { buffer_ += text; }
  void setLevel(std::size_t index, int level) { spans_[index].level = level; }

  // Trimmed paragraphs, or an error when their texts would not fit in memory.
  Result<std::vector<Paragraph>> finish() const;

 private:
  struct Span {
    std::size_t begin;
    std::size_t end;
    int level;
  };
  std::string buffer_;
  std::vector<Span> spans_;
};

}  // namespace tessaryn::publishing
