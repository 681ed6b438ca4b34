#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace tessaryn::publishing {

// A written book, ready to be saved.
struct BookFile {
  std::string bytes;      // the ZIP archive
  std::string mediaType;  // e.g. "application/epub+zip"
  std::string fileName;   // slugf(title) + ".epub" / ".docx" / ".odt" / ".pdf"
  std::optional<Error> notice;  // said to the author beside success (a PDF's missing font)
};

// Fixes what an EPUB export otherwise draws fresh (tests, reproducible builds).
struct BookOptions {
  std::optional<std::string> bookId;    // default: "urn:uuid:" + random UUID
  std::optional<std::string> modified;  // default: now, YYYY-MM-DDThh:mm:ssZ
  std::function<bool()> cancelled;      // asked now and then by long writers (PDF)
};

// Writes the book described by the model JSON (see book_model.h).
// Errors: an unreadable or invalid model, or "rien à exporter" for an EPUB
// without chapters.
Result<BookFile> writeBook(std::string_view modelJson, const BookOptions& options = {});

}  // namespace tessaryn::publishing
