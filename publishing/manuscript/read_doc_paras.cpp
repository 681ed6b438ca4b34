/*
 * Turns the bytes of a manuscript archive into paragraphs: the file name's ending picks both the
 * entry to unzip and its parser.
 */
#include <string>

#include "manuscript.h"
#include "zip/unzip_entry.h"

namespace tessaryn::publishing {
namespace {

bool endsWithOdt(std::string_view fileName) {
  if (fileName.size() < 4) return false;
  std::string tail(fileName.substr(fileName.size() - 4));
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".odt";
}

}  // namespace

Result<std::vector<Paragraph>> readDocParas(std::string_view fileName, std::string_view bytes) {
  // A name not ending in ".odt", whatever the case, is read as a Word package.
  const bool odt = endsWithOdt(fileName);
  auto part = unzipEntry(bytes, odt ? "content.xml" : "word/document.xml");
  if (!part) return part.error();
  return odt ? parseOdt(part.value()) : parseDocx(part.value());
}

}  // namespace tessaryn::publishing
