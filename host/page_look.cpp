/*
 * Supplies the script that reports the page's look and turns each report back into typed values.
 */
#include "page_look.h"

#include <nlohmann/json.hpp>

namespace tessaryn::host {

// Dark means a weighted brightness below 128 on the 0 to 255 scale: a background of rgb(30, 30,
// 30) gives 30. A report equal to the last one is not posted again.
const char* pageLookScript() {
  return R"JS((() => {
  const handler = window.webkit?.messageHandlers?.tessarynLook;
  if (!handler) return;
  let last = "";
  const report = () => {
    const root = document.documentElement;
    const body = document.body;
    if (!root || !body) return;
    const rgb = (getComputedStyle(body).backgroundColor.match(/[\d.]+/g) || []).map(Number);
    const dark = rgb.length >= 3 && 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2] < 128;
    const text = JSON.stringify({ lang: root.lang || "", dark });
    if (text === last) return;
    last = text;
    handler.postMessage(text);
  };
  document.addEventListener("DOMContentLoaded", () => {
    report();
    const watch = new MutationObserver(report);
    watch.observe(document.documentElement, { attributes: true, attributeFilter: ["lang"] });
    watch.observe(document.body, { attributes: true, attributeFilter: ["class"] });
  }, { once: true });
})();)JS";
}

std::optional<PageLook> parsePageLook(std::string_view json) {
  // With exceptions off, bad JSON yields a discarded value that is_object rejects. Each contains
  // test precedes its operator[], which would otherwise insert the missing key.
  auto j = nlohmann::json::parse(json, nullptr, false);
  if (!j.is_object() || !j.contains("lang") || !j["lang"].is_string() || !j.contains("dark") || !j["dark"].is_boolean())
    return std::nullopt;
  return PageLook{languageFromTag(j["lang"].get<std::string>()), j["dark"].get<bool>()};
}

}  // namespace tessaryn::host
