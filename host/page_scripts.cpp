#include "page_scripts.h"

#include <string_view>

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

namespace {

void appendEscape(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

// A JSON string literal in ASCII only: every other character as \uXXXX, text
// that is not UTF-8 as U+FFFD. Written by hand because a project can be tens
// of megabytes and this runs before the window shows.
void appendAsciiJsonString(std::string& out, std::string_view text) {
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '"' || c == '\\') out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x80) {  // control characters and DEL
      appendEscape(out, c);
      ++i;
      continue;
    }
    unsigned code = 0;
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    bool valid = length != 0 && c < 0xF5 && i + length <= text.size();
    if (valid) {
      code = c & (0xFF >> (length + 1));
      for (size_t k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        code = (code << 6) | (next & 0x3F);
      }
      static constexpr unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      if (valid && (code < kMin[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
    }
    if (!valid) {
      appendEscape(out, 0xFFFD);
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      appendEscape(out, 0xD800 + (code >> 10));
      appendEscape(out, 0xDC00 + (code & 0x3FF));
    } else {
      appendEscape(out, code);
    }
    i += length;
  }
  out += '"';
}

}  // namespace

std::string storeSnapshotScript(const std::map<std::string, std::string>& values,
                                const std::vector<std::string>& notices) {
  // Pairs, not an object literal: a key such as "__proto__" must stay a key.
  // ASCII-only JSON is also valid script text whatever the values hold.
  size_t size = 64;
  for (const auto& [key, value] : values) size += key.size() + value.size() + 8;
  std::string out;
  out.reserve(size + size / 8);
  out += "window.__tessarynStore = [";
  const char* separator = "";
  for (const auto& [key, value] : values) {
    out += separator;
    out += '[';
    appendAsciiJsonString(out, key);
    out += ',';
    appendAsciiJsonString(out, value);
    out += ']';
    separator = ",";
  }
  out += "];\nwindow.__tessarynNotices = [";
  separator = "";
  for (const auto& notice : notices) {
    out += separator;
    appendAsciiJsonString(out, notice);
    separator = ",";
  }
  out += "];\n";
  return out;
}

}  // namespace tessaryn::host
