/*
 * Builds the Content-Security-Policy for an HTML document from the document's own inline code.
 * inlineHashes scans for script and style elements and hashes their text, and
 * contentSecurityPolicy lists those hashes as the permitted sources. The scan searches a
 * lowercased copy but hashes the original; lowercasing goes byte by byte, so offsets found in one
 * fit the other.
 */
#include "content_policy.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace tessaryn::host {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The hash covers the exact bytes between the tags, white space included, because the browser
// compares it with the element's text; a change made to the document after hashing blocks that
// element.
std::string sha256Source(std::string_view text) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
  g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
  guint8 digest[32];
  // In and out: the buffer's size going in, the bytes written coming out. SHA-256 fills all 32,
  // which makes 44 base64 characters.
  gsize length = sizeof digest;
  g_checksum_get_digest(sum.get(), digest, &length);
  std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest, length), g_free);
  return "'sha256-" + std::string(base64.get()) + "'";
}

// Each element named `tag`: its opening tag's attributes and its text.
template <typename Fn>
void forEachElement(std::string_view html, std::string_view lowered, std::string_view tag, Fn fn) {
  const std::string open = "<" + std::string(tag), close = "</" + std::string(tag);
  for (size_t at = lowered.find(open); at != std::string_view::npos; at = lowered.find(open, at + 1)) {
    const size_t nameEnd = at + open.size();
    if (nameEnd >= lowered.size()) return;
    const char next = lowered[nameEnd];
    if (next != '>' && !std::isspace(static_cast<unsigned char>(next))) continue;  // <scripts>, <style-x>
    const size_t tagEnd = lowered.find('>', nameEnd);
    if (tagEnd == std::string_view::npos) return;
    const size_t end = lowered.find(close, tagEnd + 1);
    if (end == std::string_view::npos) return;
    fn(lowered.substr(nameEnd, tagEnd - nameEnd), html.substr(tagEnd + 1, end - tagEnd - 1));
    // The search goes on behind the closing tag, so a "<script" inside a script's own text is not
    // taken for another element.
    at = end;
  }
}

bool hasSrc(std::string_view attributes) {
  for (size_t at = attributes.find("src"); at != std::string_view::npos; at = attributes.find("src", at + 1)) {
    // A match inside a longer name does not count: in data-src="x" the "src" follows a hyphen.
    // Spaces before the "=" are allowed.
    const bool startsWord = at == 0 || std::isspace(static_cast<unsigned char>(attributes[at - 1]));
    size_t after = at + 3;
    while (after < attributes.size() && std::isspace(static_cast<unsigned char>(attributes[after]))) ++after;
    if (startsWord && after < attributes.size() && attributes[after] == '=') return true;
  }
  return false;
}

void join(std::string& out, const std::vector<std::string>& sources) {
  if (sources.empty()) {
    // With no hashes the directive says 'none', so a document without inline scripts may run none.
    out += " 'none'";
    return;
  }
  for (const auto& s : sources) out += " " + s;
}

}  // namespace

InlineHashes inlineHashes(std::string_view html) {
  InlineHashes hashes;
  const std::string lowered = lower(html);
  forEachElement(html, lowered, "script", [&](std::string_view attributes, std::string_view text) {
    if (!hasSrc(attributes)) hashes.scripts.push_back(sha256Source(text));
  });
  forEachElement(html, lowered, "style",
                 [&](std::string_view, std::string_view text) { hashes.styles.push_back(sha256Source(text)); });
  return hashes;
}

std::string contentSecurityPolicy(const InlineHashes& hashes) {
  // Style attributes stay allowed: the editor writes them (a highlight's
  // colour), and no style can fetch anything the fetch directives refuse.
  std::string policy = "default-src tessaryn: data: blob:; script-src";
  join(policy, hashes.scripts);
  policy += "; style-src-elem";
  join(policy, hashes.styles);
  policy += "; style-src-attr 'unsafe-inline'; object-src 'none'; base-uri 'none'; form-action 'none'";
  // The page's own worker (an author's search expression that may run too
  // long is stopped there), built from a blob of the page's bundled code.
  policy += "; worker-src blob:";
  return policy;
}

}  // namespace tessaryn::host
