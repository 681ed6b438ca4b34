#include "page_scripts.h"

#include <nlohmann/json.hpp>

namespace tessaryn::host {

const char* linkOpenerScript() {
  return R"JS((() => {
  const leaving = new Set(["http:", "https:", "mailto:", "tel:"]);
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find((node) => node instanceof Element && node.localName === "a");
    if (!anchor) return;
    const raw = anchor.getAttribute("href") ?? anchor.getAttribute("xlink:href");
    if (!raw) return;
    if (anchor.getAttribute("target") !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(raw, document.baseURI);
    } catch {
      return;
    }
    if (!leaving.has(url.protocol)) return;
    event.preventDefault();
    window.webkit.messageHandlers.tessaryn.postMessage({ op: "url.open", url: url.href });
  });
})();)JS";
}

std::string storeSnapshotScript(const std::map<std::string, std::string>& values,
                                const std::vector<std::string>& notices) {
  // Pairs, not an object literal: a key such as "__proto__" must stay a key.
  // ASCII-only JSON is also valid script text whatever the values hold.
  nlohmann::json pairs = nlohmann::json::array();
  for (const auto& [key, value] : values) pairs.push_back({key, value});
  auto ascii = [](const nlohmann::json& j) { return j.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace); };
  return "window.__tessarynStore = " + ascii(pairs) + ";\nwindow.__tessarynNotices = " + ascii(notices) + ";\n";
}

}  // namespace tessaryn::host
