#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tessaryn::publishing {

// One paragraph of a manuscript: trimmed text; 0 for body text, 1 or more
// for a heading of that level.
struct Paragraph {
  std::string text;
  int level = 0;

  bool operator==(const Paragraph&) const = default;
};

// Reads a DOCX or ODT manuscript held in memory. A name ending in ".odt"
// (any case) is OpenDocument ("content.xml"); any other is Word
// ("word/document.xml"). Errors carry the ZIP reader's messages:
// "archive illisible", "entrée introuvable : " + entry, bounds and
// decompression faults.
Result<std::vector<Paragraph>> readDocParas(std::string_view fileName, std::string_view bytes);

// Paragraphs of a WordprocessingML document part (every w:p, nested ones
// included). XML that is not well formed gives what was parsed before the
// fault; the only error is a document too large to hold in memory.
Result<std::vector<Paragraph>> parseDocx(std::string_view xml);

// Paragraphs of an OpenDocument content part (every text:p and text:h).
Result<std::vector<Paragraph>> parseOdt(std::string_view xml);

}  // namespace tessaryn::publishing
