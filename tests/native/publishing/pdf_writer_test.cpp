/*
 * Runs writeBook on PDF models and checks that awkward text still gives a complete file, that
 * unreadable text gives a clear error, and that an export can be cancelled part way. The models
 * are JSON strings put together by a small helper, and the output is only checked for its outer
 * shape, not for its layout.
 */
#include <gtest/gtest.h>

#include <string>

#include "book.h"
#include "test_support.h"

namespace tessaryn::publishing {
namespace {

using testing::errorOf;

// The end marker must lie within the last 16 bytes, so a file cut short fails. For shorter input
// the subtraction wraps to a huge position, find gives npos and the answer is false.
bool looksLikePdf(const std::string& bytes) {
  return bytes.starts_with("%PDF-1.") && bytes.find("%%EOF", bytes.size() - 16) != std::string::npos;
}

std::string model(const std::string& layout, const std::string& title, const std::string& blocks) {
  return R"({"format":"pdf","layout":")" + layout + R"(","title":")" + title + R"(","author":"A","blocks":[)" + blocks +
         "]}";
}

TEST(PdfBook, BadTextStillGivesAWholeBook) {
  const std::string longWord(10000, 'x');
  const std::string longTitle(300, 'T');
  const struct {
    const char* name;
    std::string model;
  } cases[] = {
      {"an empty project", model("manuscript", "Vide", "")},
      {"an empty screenplay without a title page",
       R"({"format":"pdf","layout":"screenplay","titlePage":false,"blocks":[]})"},
      {"control characters", model("manuscript", "a\\u0001b", R"({"t":"p","runs":[{"t":"x\u0000y\u0007z\u001f"}]})")},
      {"a 10,000-character word", model("manuscript", "Mot", R"({"t":"h1","x":"Un"},{"t":"p","runs":[{"t":")" +
                                                                 longWord + R"("}]})")},
      {"a 300-character title", model("play", longTitle, R"({"t":"el","el":"character","x":")" + longTitle + R"("})")},
      {"mixed directions, marks and scripts",
       model("manuscript", "Bidi", R"({"t":"p","runs":[{"t":"שלום 2027 עולם abc مرحبا\u200f!\u202e xyz لا"},{"t":"ि्","b":true}]})")},
      {"a replacement character where a lone surrogate was", model("screenplay", "\\ufffd", R"({"t":"el","el":"dialog","x":"\ufffd"})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto book = writeBook(c.model);
    ASSERT_TRUE(book.ok()) << errorOf(book);
    EXPECT_TRUE(looksLikePdf(book.value().bytes));
    EXPECT_EQ(book.value().mediaType, "application/pdf");
    EXPECT_TRUE(book.value().fileName.ends_with(".pdf"));
  }
}

// Unlike the replacement character accepted above, half a surrogate pair stops the whole model
// from being read.
TEST(PdfBook, ALoneSurrogateIsAClearMessage) {
  EXPECT_EQ(errorOf(writeBook(model("manuscript", "\\ud800", ""))), "bookModelUnreadable");
}

TEST(PdfBook, CancellingStopsBetweenPages) {
  std::string blocks = R"({"t":"h1","x":"Un"})";
  for (int i = 0; i < 200; ++i) blocks += R"(,{"t":"p","runs":[{"t":"Une phrase assez longue pour une ligne."}]})";
  int asked = 0;
  BookOptions options;
  // Answers false twice and true from the third call on. The 201 blocks make the book long enough
  // to reach that call, and the count of 3 below shows that the writer stops asking once it is
  // told to stop.
  options.cancelled = [&] { return ++asked > 2; };
  EXPECT_EQ(errorOf(writeBook(model("manuscript", "Long", blocks), options)), "exportCancelled");
  EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace tessaryn::publishing
