/*
 * Feeds JSON book models to writeBook and parseBookModel and checks what comes out: media type,
 * file name and archive order for good models, exact error text for bad ones. The archive checks
 * read the produced bytes back through localEntries, so they look at the file a reader would open.
 * Most cases sit in tables whose loop prints the model on failure, so a new case needs only a new
 * row.
 */
#include <gtest/gtest.h>

#include "archive_entries.h"
#include "book.h"
#include "book_model.h"
#include "test_support.h"

namespace tessaryn::publishing {
namespace {

using testing::errorOf;
using testing::localEntries;

// File names come from the title: "L'Été meurtrier" loses its accents and capitals and its
// separators become hyphens, while the "œ" of "Cœur" has no plain letter here and becomes a hyphen
// too. A title with no usable letter, such as the Cyrillic one, falls back to "livre".
TEST(WriteBook, EachFormatGivesItsMediaTypeAndFileName) {
  const struct {
    const char* model;
    const char* mediaType;
    const char* fileName;
    const char* firstEntry;
  } cases[] = {
      {R"({"format":"epub","title":"L'Été meurtrier","author":"A","chapters":[{"title":"Un","xhtml":"<p>x</p>"}]})",
       "application/epub+zip", "l-ete-meurtrier.epub", "mimetype"},
      {R"({"format":"docx","title":"Cœur","author":"A","blocks":[{"t":"title","x":"Cœur"}]})",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "c-ur.docx", "[Content_Types].xml"},
      {R"({"format":"odt","title":"Война","author":"A","blocks":[]})", "application/vnd.oasis.opendocument.text",
       "livre.odt", "mimetype"},
  };
  for (const auto& c : cases) {
    const auto book = writeBook(c.model);
    ASSERT_TRUE(book.ok()) << c.model << ": " << errorOf(book);
    EXPECT_EQ(book.value().mediaType, c.mediaType);
    EXPECT_EQ(book.value().fileName, c.fileName);
    // The position counts, not just the presence: EPUB and OpenDocument readers identify the file
    // by a "mimetype" entry at the very start of the archive.
    EXPECT_EQ(localEntries(book.value().bytes).front().name, c.firstEntry);
  }
}

TEST(WriteBook, InjectedStampMakesEpubReproducible) {
  const std::string model = R"({"format":"epub","title":"T","author":"A","chapters":[{"title":"Un","xhtml":""}]})";
  // The first field is the book's identifier, the second its modification time. With both fixed,
  // two exports must agree byte for byte.
  const BookOptions options{"urn:uuid:11111111-2222-4333-8444-555555555555", "2026-01-01T00:00:00Z"};
  const auto a = writeBook(model, options);
  const auto b = writeBook(model, options);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a.value().bytes, b.value().bytes);
  // Takes the last entry for the package document, so this test depends on the EPUB writer adding
  // it after all the others. The ">" and "<" in the searches make sure the value is the whole text
  // of an element.
  const auto opf = localEntries(a.value().bytes).back();
  EXPECT_NE(opf.data.find(">urn:uuid:11111111-2222-4333-8444-555555555555<"), std::string::npos);
  EXPECT_NE(opf.data.find(">2026-01-01T00:00:00Z<"), std::string::npos);
  // Without injection every export has its own identifier.
  EXPECT_NE(writeBook(model).value().bytes, writeBook(model).value().bytes);
}

// The expected text is the error code, then in parentheses the path of the offending value, with
// "=value" where the type is right but the word is unknown. Wrong types are refused, not
// converted: "yes" is no boolean. An EPUB without chapters has nothing to export, whereas an empty
// block list is accepted for ODT above.
TEST(WriteBook, BadModelsAreClearErrors) {
  const struct {
    const char* model;
    const char* message;
  } cases[] = {
      {"", "bookModelUnreadable"},
      {"{\"format\":\"epub\"", "bookModelUnreadable"},
      {"{\"format\":\"epub\",\"title\":\"\xFF\"}", "bookModelUnreadable"},
      {"[1,2]", "bookModelInvalid (/)"},
      {R"({"format":"rtf"})", "unknownFormat (rtf)"},
      {R"({"title":"x"})", "unknownFormat"},
      {R"({"format":"pdf","layout":"poem","blocks":[]})", "bookModelInvalid (/layout=poem)"},
      {R"({"format":"pdf","paper":"a5","blocks":[]})", "bookModelInvalid (/paper=a5)"},
      {R"({"format":"pdf","titlePage":"yes","blocks":[]})", "bookModelInvalid (/titlePage)"},
      {R"({"format":"pdf","blocks":[{"t":"el","el":1}]})", "bookModelInvalid (/blocks/0/el)"},
      {R"({"format":"epub","title":3,"chapters":[]})", "bookModelInvalid (/title)"},
      {R"({"format":"epub","title":"T"})", "bookModelInvalid (/chapters)"},
      {R"({"format":"epub","title":"T","chapters":[]})", "nothingToExport"},
      {R"({"format":"epub","chapters":[{"title":1}]})", "bookModelInvalid (/chapters/0)"},
      {R"({"format":"docx","blocks":{}})", "bookModelInvalid (/blocks)"},
      {R"({"format":"odt","blocks":[{"t":"h3","x":"?"}]})",
       "bookModelInvalid (/blocks/0/t=h3)"},
      {R"({"format":"odt","blocks":[{"t":"p","runs":[{"t":"a","b":"yes"}]}]})",
       "bookModelInvalid (/blocks/0/runs/0)"},
      {R"({"format":"docx","blocks":[{"t":"h1","x":["a"]}]})",
       "bookModelInvalid (/blocks/0/x)"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(writeBook(c.model)), c.message) << c.model;
}

// The key "t" has two meanings: in a block it names the kind, in a run it holds the text.
TEST(ParseBookModel, ReadsBlocksAndRuns) {
  const auto model = parseBookModel(
      R"({"format":"docx","title":"T","author":"A","blocks":[{"t":"title","x":"T"},{"t":"author","x":"A"},)"
      R"({"t":"h1","x":"Un"},{"t":"h2","x":"Deux"},{"t":"p","runs":[{"t":"a","b":true,"i":false},{"t":"b","i":true}]}]})");
  ASSERT_TRUE(model.ok()) << errorOf(model);
  const auto& blocks = model.value().blocks;
  // Fatal on a mismatch, because the lines below index into the list.
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[0].kind, BlockKind::Title);
  EXPECT_EQ(blocks[1].kind, BlockKind::Author);
  EXPECT_EQ(blocks[2].kind, BlockKind::H1);
  EXPECT_EQ(blocks[3].text, "Deux");
  ASSERT_EQ(blocks[4].runs.size(), 2u);
  EXPECT_TRUE(blocks[4].runs[0].bold);
  EXPECT_FALSE(blocks[4].runs[0].italic);
  EXPECT_FALSE(blocks[4].runs[1].bold);  // absent flags are false
  EXPECT_TRUE(blocks[4].runs[1].italic);
}

}  // namespace
}  // namespace tessaryn::publishing
