/*
 * Tables of inputs and exact outputs for the text helpers: slugs, XML escaping, UTF-8 decoding and
 * white-space trimming. The tests share no state, and many non-ASCII characters are spelled as hex
 * escapes so that the exact bytes are visible.
 */
#include <gtest/gtest.h>

#include "text/slug.h"
#include "text/utf8.h"
#include "text/xml_escape.h"

namespace tessaryn::publishing {
namespace {

TEST(Slugf, Table) {
  // Accented letters lose their marks, but œ has no canonical decomposition and acts as a
  // separator, so Cœur gives c-ur. A run of other characters becomes one hyphen, none stays at the
  // ends, and an empty result becomes livre.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"L'Été meurtrier", "l-ete-meurtrier"},
      {"Cœur", "c-ur"},
      {"Война и мир", "livre"},
      {"", "livre"},
      {"  -- !! ", "livre"},
      {"  Chapitre 12 : « Retour »  ", "chapitre-12-retour"},
      {"ÀÉÎÕÜ ç Ñ", "aeiou-c-n"},
      {"e\xCC\x81t\xC3\xA9", "ete"},  // already decomposed, then composed
      {"ﬁn", "n"},                    // a ligature is no letter once decomposed canonically
      {"Acte II", "acte-ii"},
      {"東京 2", "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(slugf(c.in), c.out) << c.in;
}

TEST(Slugf, InvalidUtf8GivesTheDefault) { EXPECT_EQ(slugf("\xFF\xFE"), "livre"); }

TEST(Xesc, EscapesMarkupButNotTheApostrophe) {
  EXPECT_EQ(xesc(R"(Tom & "Jerry" <3 l'été >)"), "Tom &amp; &quot;Jerry&quot; &lt;3 l'été &gt;");
  EXPECT_EQ(xesc("&amp;"), "&amp;amp;");
  EXPECT_EQ(xesc(""), "");
}

TEST(DecodeUtf8, ReplacesIllFormedSequencesLikeATextDecoder) {
  // A sequence cut short after a valid start counts as one error, so E2 98 gives one U+FFFD. ED
  // cannot be followed by A0, so the surrogate's three bytes give three.
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"valid text", "Ça va ☂ 𝄞", "Ça va ☂ 𝄞"},
      {"byte-order mark dropped", "\xEF\xBB\xBFx\xEF\xBB\xBF", "x\xEF\xBB\xBF"},
      {"lone continuation", "a\x80z", "a\xEF\xBF\xBDz"},
      {"truncated sequence is one replacement", "a\xE2\x98z", "a\xEF\xBF\xBDz"},
      {"overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut at the end", "ok\xF0\x9F", "ok\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeUtf8(c.in), c.out) << c.what;
}

TEST(TrimSpace, UsesTheScriptWhiteSpaceSet) {
  EXPECT_EQ(trimSpace(" \t\n\r\v\f x y \n"), "x y");
  // The literal is split because F is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_EQ(trimSpace("\xC2\xA0" "Fin\xE2\x80\xAF"), "Fin");          // no-break spaces
  EXPECT_EQ(trimSpace("\xE3\x80\x80\xEF\xBB\xBF" "a\xE2\x80\xA8"), "a");  // ideographic space, BOM, line separator
  EXPECT_EQ(trimSpace("\xC2\xA0"), "");
  EXPECT_EQ(trimSpace("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // zero-width space is not white space
  EXPECT_EQ(trimSpace("é "), "é");
}

}  // namespace
}  // namespace tessaryn::publishing
