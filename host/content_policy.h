// The Content-Security-Policy the interface document is served with: the
// page may load nothing from outside the app's own scheme, data: and blob:,
// and runs only the script and style sheet it was built with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaryn::host {

struct InlineHashes {
  std::vector<std::string> scripts;  // "'sha256-…'" of each inline <script>
  std::vector<std::string> styles;   // "'sha256-…'" of each <style>
};

// Hashes the text of every inline <script> and <style> element of an HTML
// document as CSP hash sources. Scripts with a src attribute are not inline.
InlineHashes inlineHashes(std::string_view html);

// The policy for a document whose own inline elements have these hashes.
std::string contentSecurityPolicy(const InlineHashes& hashes);

}  // namespace tessaryn::host
