/*
 * Answers a web view request from a table of Brotli entries held in memory. The requested path is
 * first settled to a key that exists, falling back to the index page; that entry is then
 * decompressed whole, and its type is judged from the decoded bytes before the path's extension. A
 * failure comes back as a 500 response with a plain-text body, not as an exception.
 */
#include "asset_store.h"

#include "utf8_reader.h"

#include <brotli/decode.h>
#include <glib.h>

#include <array>
#include <cctype>
#include <memory>

namespace tessaryn::host {
namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
  // The size test comes first: without it the unsigned subtraction would wrap for a short `s`.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool looksLikeHtml(std::string_view content) {
  size_t i = 0;
  if (content.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < content.size() && std::isspace(static_cast<unsigned char>(content[i]))) ++i;
  // 14 is the length of "<!doctype html", the longer of the two openings tested.
  auto head = std::string(content.substr(i, 14));
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}

}  // namespace

std::optional<std::string> brotliDecode(std::span<const std::uint8_t> data) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  std::array<std::uint8_t, 65536> buffer{};
  size_t availIn = data.size();
  const std::uint8_t* nextIn = data.data();
  for (;;) {
    size_t availOut = buffer.size();
    std::uint8_t* nextOut = buffer.data();
    // Moves `nextIn` and `availIn` past what it consumed, so the next round resumes there; only
    // the output window is reset. All the input is offered at once, so a request for more means
    // the data is truncated.
    auto result = BrotliDecoderDecompressStream(state.get(), &availIn, &nextIn, &availOut, &nextOut, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - availOut);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // error, or input ended early
  }
}

std::string contentTypeFor(std::string_view path, std::string_view content) {
  if (looksLikeHtml(content)) return "text/html";
  struct Known {
    std::string_view ext, type;
  };
  static constexpr std::array<Known, 7> kKnown{{{".html", "text/html"},
                                                {".htm", "text/html"},
                                                {".js", "text/javascript"},
                                                {".css", "text/css"},
                                                {".svg", "image/svg+xml"},
                                                {".json", "application/json"},
                                                {".txt", "text/plain"}}};
  for (const auto& k : kKnown)
    if (endsWith(path, k.ext)) return std::string(k.type);
  // Reached for an unlisted extension or one in capitals, since the match is case-sensitive.
  return "application/octet-stream";
}

const AssetEntry* AssetStore::find(std::string_view key) const {
  for (const auto& e : entries_)
    if (e.key == key) return &e;
  return nullptr;
}

// Tries the path as given, then as a page name, then as a folder, then the index. "/docs/?x=1" is
// cut to "docs" and tries "/docs", "/docs.html", "/docs/index.html" and "/index.html".
std::optional<std::string> AssetStore::resolveKey(std::string_view requestPath) const {
  auto cut = requestPath.find_first_of("?#");
  std::string_view raw = requestPath.substr(0, cut);
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  // Decoded after the cut, so an encoded "%3F" stays part of the name instead of starting a query.
  std::string path = utf8::percentDecode(raw);
  if (path.empty())
    path = "index.html";
  else if (path.front() == '/')
    path.erase(0, 1);
  // Store keys carry a leading "/".
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    std::string key = "/" + candidate;
    if (find(key)) return key;
  }
  return std::nullopt;
}

AssetResponse AssetStore::lookup(std::string_view requestPath) const {
  auto key = resolveKey(requestPath);
  // An unknown path normally gets the index with status 200; this is reached only when the table
  // has no "/index.html" either.
  if (!key) return {500, "text/plain", "asset introuvable : " + std::string(requestPath), ""};
  // Not null: `resolveKey` returns only keys that `find` has just matched.
  const AssetEntry* entry = find(*key);
  auto body = brotliDecode(entry->brotli);
  if (!body) return {500, "text/plain", "asset illisible : " + *key, ""};
  auto type = contentTypeFor(requestPath.substr(0, requestPath.find_first_of("?#")), *body);
  return {200, type, std::move(*body), std::string(entry->contentSecurityPolicy)};
}

}  // namespace tessaryn::host
