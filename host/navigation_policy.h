// Where the web view may go: nowhere but the interface document. Web
// addresses the author asked for open in the desktop's browser instead.
#pragma once

#include <string_view>

namespace tessaryn::host {

struct NavigationRequest {
  std::string_view uri;
  bool newWindow = false;       // a link or script asking for another window
  bool userGesture = false;     // a click or key, not a script on its own
  bool reloadOrHistory = false;  // reload, back or forward
  bool documentLoaded = false;  // the interface document was already let in once
};

enum class NavigationVerdict { Allow, OpenOutside, Refuse };

// `documentUri` is the interface document's address (no fragment).
NavigationVerdict judgeNavigation(const NavigationRequest& request, std::string_view documentUri);

}  // namespace tessaryn::host
