/*
 * Turns a book model in JSON into the bytes, media type and file name of one export. The model is
 * parsed first, then its format picks the writer: EPUB and PDF writers get the whole model, DOCX
 * and ODT only its blocks.
 */
#include "book.h"

#include "book_model.h"
#include "epub/epub_writer.h"
#include "office/docx_writer.h"
#include "office/odt_writer.h"
#include "pdf/pdf_writer.h"
#include "text/slug.h"

namespace tessaryn::publishing {

Result<BookFile> writeBook(std::string_view modelJson, const BookOptions& options) {
  auto parsed = parseBookModel(modelJson);
  if (!parsed) return parsed.error();
  const BookModel& book = parsed.value();
  const std::string slug = slugf(book.title);

  switch (book.format) {
    case BookFormat::Epub: {
      EpubStamp stamp = freshEpubStamp();
      // Each override stands alone: with only bookId set, the modification time stays the fresh
      // one.
      if (options.bookId) stamp.bookId = *options.bookId;
      if (options.modified) stamp.modified = *options.modified;
      ZipArchive zip = writeEpub(book, stamp);
      return BookFile{std::move(zip.bytes), std::move(zip.mediaType), slug + ".epub", {}};
    }
    case BookFormat::Docx: {
      ZipArchive zip = writeDocx(book.blocks);
      return BookFile{std::move(zip.bytes), std::move(zip.mediaType), slug + ".docx", {}};
    }
    case BookFormat::Odt: {
      ZipArchive zip = writeOdt(book.blocks);
      return BookFile{std::move(zip.bytes), std::move(zip.mediaType), slug + ".odt", {}};
    }
    case BookFormat::Pdf: {
      // Unlike the other writers, this one can fail, and its notice travels with a successful
      // file.
      auto pdf = writePdf(book, options.cancelled);
      if (!pdf) return pdf.error();
      return BookFile{std::move(pdf.value().bytes), "application/pdf", slug + ".pdf", pdf.value().notice};
    }
  }
  return Error{ErrorCode::unknownFormat};
}

}  // namespace tessaryn::publishing
