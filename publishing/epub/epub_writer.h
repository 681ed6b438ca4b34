#pragma once

#include <string>

#include "book_model.h"
#include "zip/zip_store.h"

namespace tessaryn::publishing {

// What changes from one export to the next; injectable so tests get fixed bytes.
struct EpubStamp {
  std::string bookId;    // "urn:uuid:" + a version-4 UUID
  std::string modified;  // UTC, YYYY-MM-DDThh:mm:ssZ
};

EpubStamp freshEpubStamp();

// The chapter's file inside OEBPS/: "c" + index + "-" + slugf(title) + ".xhtml".
std::string chapterFile(std::size_t index, const std::string& title);

// The whole EPUB 3 package, mimetype first and every entry stored.
ZipArchive writeEpub(const BookModel& book, const EpubStamp& stamp);

}  // namespace tessaryn::publishing
