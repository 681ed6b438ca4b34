/*
 * Judges one request from its flags and address alone. The interface document in its own window is
 * settled first; the rest is refused unless it is a web address behind a user gesture.
 */
#include "navigation_policy.h"

namespace tessaryn::host {
namespace {

// Only s is folded to lower case, so prefix must already be lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

NavigationVerdict judgeNavigation(const NavigationRequest& request, std::string_view documentUri) {
  const std::string_view uri = request.uri;
  const size_t hash = uri.find('#');
  // Without a '#', hash is npos and substr keeps the whole address.
  const bool ownDocument = uri.substr(0, hash) == documentUri;
  if (!request.newWindow && ownDocument) {
    // Loaded once; afterwards only moves inside it (an anchor), never a
    // reload, which would drop the page's unsaved state.
    if (!request.documentLoaded) return NavigationVerdict::Allow;
    if (hash != std::string_view::npos && !request.reloadOrHistory) return NavigationVerdict::Allow;
    return NavigationVerdict::Refuse;
  }
  const bool web = startsWithNoCase(uri, "http:") || startsWithNoCase(uri, "https:");
  if (web && request.userGesture) return NavigationVerdict::OpenOutside;
  return NavigationVerdict::Refuse;
}

}  // namespace tessaryn::host
