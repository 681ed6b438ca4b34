/*
 * Checks how AssetStore turns a request path into a stored key, and that key into a status,
 * content type and body. The lookup tests build small stores whose bodies are mostly texts
 * compressed on the spot with Brotli, then query them through resolveKey or lookup. Each buffer is
 * declared before the store that is built from it, so it outlives that store. The percent decoding
 * that paths rely on is also checked alone, from a table.
 */
#include "asset_store.h"
#include "utf8_reader.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

using tessaryn::host::AssetEntry;
using tessaryn::host::AssetStore;

namespace {

std::vector<std::uint8_t> compress(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
  // Read and written by the encoder: the buffer's capacity going in, the compressed length coming
  // out, to which the buffer is then cut.
  size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

const std::string kIndex = "<!DOCTYPE html><html><head><title>Tessaryn</title></head></html>";
const std::string kNotes = "<!doctype html><p>notes</p>";
const std::string kGuide = "<html><p>guide</p></html>";
// No markup here, unlike the three texts above, so the content cannot pass for HTML.
const std::string kCafe = "plain café";

}  // namespace

TEST(AssetLookup, ResolvesCandidatesInOrder) {
  auto index = compress(kIndex), notes = compress(kNotes), guide = compress(kGuide), cafe = compress(kCafe);
  const AssetEntry entries[] = {{"/index.html", index}, {"/notes.html", notes}, {"/guide/index.html", guide},
                                {"/café é", cafe}};
  AssetStore store(entries);
  // For example, "/guide/?x=1#top" loses its query and fragment, then its slash; neither "/guide"
  // nor "/guide.html" is a key, so "/guide/index.html" answers.
  struct Case {
    const char* request;
    const char* key;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/projets/index.js", "/index.html"},  // not in the store: the document itself
      {"projets/index.js", "/index.html"},
      {"/notes", "/notes.html"},             // path + ".html"
      {"/notes/", "/notes.html"},            // one trailing slash dropped
      {"/notes//", "/index.html"},           // only one
      {"/guide", "/guide/index.html"},       // path + "/index.html"
      {"/guide/?x=1#top", "/guide/index.html"},
      {"/notes?q=/x#frag", "/notes.html"},   // query and fragment dropped
      {"/caf%C3%A9%20%C3%A9/", "/café é"},   // decoded after the slash is dropped
      {"/caf%E9", "/index.html"},            // not UTF-8: replacement character, no match
      {"/%zz", "/index.html"},               // malformed escapes stay as they are
      {"/%", "/index.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(store.resolveKey(c.request).value_or("<none>"), c.key) << c.request;
}

// Only the document is stored, so "/style.css" falls back to it, and its type must follow the
// content found, not the extension asked for.
TEST(AssetLookup, AnswersTheDocumentAsHtmlWhateverThePath) {
  auto index = compress(kIndex);
  const AssetEntry entries[] = {{"/index.html", index}};
  AssetStore store(entries);
  for (const char* path : {"/", "/projets/index.js", "/style.css", "/img/logo.png?v=2"}) {
    auto answer = store.lookup(path);
    EXPECT_EQ(answer.status, 200) << path;
    EXPECT_EQ(answer.contentType, "text/html") << path;
    EXPECT_EQ(answer.body, kIndex) << path;
  }
}

// With no entries, even the fallback document is absent.
TEST(AssetLookup, EmptyStoreAnswers500InPlainText) {
  AssetStore store({});
  auto answer = store.lookup("/");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.contentType, "text/plain");
  EXPECT_FALSE(answer.body.empty());
}

// All three keys share one body, so only the extension can make the types differ.
TEST(AssetLookup, ContentTypeFromExtensionWhenContentIsNotHtml) {
  auto cafe = compress(kCafe);
  const AssetEntry entries[] = {{"/a.css", cafe}, {"/b.js", cafe}, {"/c", cafe}};
  AssetStore store(entries);
  EXPECT_EQ(store.lookup("/a.css").contentType, "text/css");
  EXPECT_EQ(store.lookup("/b.js").contentType, "text/javascript");
  EXPECT_EQ(store.lookup("/c").contentType, "application/octet-stream");
}

// The key resolves, so the 500 comes from the body that cannot be decompressed.
TEST(AssetLookup, CorruptEntryIsAnErrorNotACrash) {
  const std::uint8_t junk[] = {0xFF, 0x00, 0x12, 0x34};
  const AssetEntry entries[] = {{"/index.html", junk}};
  EXPECT_EQ(AssetStore(entries).lookup("/").status, 500);
}

// "%E9" gives a lone byte that is not UTF-8, hence the three bytes of U+FFFD. One malformed escape
// keeps the whole text as it is: "%%41" does not become "%A".
TEST(PercentDecode, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a%20b", "a b"}, {"%C3%A9", "é"}, {"%c3%a9", "é"}, {"%E9", "\xEF\xBF\xBD"}, {"100%", "100%"},
               // malformed escapes: GLib refuses them, the text is taken as it is
               {"%4", "%4"},     {"%%41", "%%41"}};
  for (const auto& c : cases) EXPECT_EQ(tessaryn::utf8::percentDecode(c.in), c.out) << c.in;
}
