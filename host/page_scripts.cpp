#include "page_scripts.h"

#include <optional>
#include <set>

#include <string_view>

#include <nlohmann/json.hpp>

#include "utf8_reader.h"
#include "page_keys.h"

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
    window.webkit.messageHandlers.tessaryn.postMessage(JSON.stringify({ op: "url.open", url: url.href }));
  });
})();)JS";
}

namespace {

// Values up to this size are handed over at start whatever their key.
constexpr size_t kSmallValueBytes = 64 * 1024;
// How much of a long value is read at once while the script is built.
constexpr size_t kReadRunBytes = 1024 * 1024;

void appendEscape(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[6] = {'\\', 'u', kHex[(code >> 12) & 0xF], kHex[(code >> 8) & 0xF], kHex[(code >> 4) & 0xF],
                          kHex[code & 0xF]};
  out.append(escape, 6);
}

// The inside of a JSON string literal in ASCII only: every other character
// as \uXXXX, text that is not UTF-8 as U+FFFD. Written by hand because a
// project can be tens of megabytes and this runs before the window shows.
void appendAsciiJsonChars(std::string& out, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // Plain ASCII, most of a project, is copied a run at a time.
    size_t run = i;
    while (run < text.size()) {
      auto b = static_cast<unsigned char>(text[run]);
      if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') break;
      ++run;
    }
    out.append(text.data() + i, run - i);
    i = run;
    if (i >= text.size()) break;
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x80) {  // control characters and DEL
      appendEscape(out, c);
      ++i;
      continue;
    }
    auto [read, length] = utf8::at(text, i);
    auto code = static_cast<unsigned>(read);
    if (length == 0) {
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
}

void appendAsciiJsonString(std::string& out, std::string_view text) {
  out += '"';
  appendAsciiJsonChars(out, text);
  out += '"';
}


// Builds the store script a value at a time, so a long value is held once
// (in the script) and never twice.
class SnapshotScript {
 public:
  SnapshotScript() { out_ += "window.__tessarynStore = ["; }
  void reserve(size_t bytes) { out_.reserve(bytes + bytes / 8 + 256); }
  void add(std::string_view key, std::string_view value) {
    out_ += separator_;
    out_ += '[';
    appendAsciiJsonString(out_, key);
    out_ += ',';
    appendAsciiJsonString(out_, value);
    out_ += ']';
    separator_ = ",";
  }
  // A long value read a run of pieces at a time (pieces end on whole
  // characters), so it is never held twice; the runs make one literal, which
  // the page keeps as it is (runs joined in the script would be a second
  // copy until the engine collects them). False when it changed meanwhile.
  bool addRead(const store::KvStore& db, const std::string& key) {
    size_t mark = out_.size();
    out_ += separator_;
    out_ += '[';
    appendAsciiJsonString(out_, key);
    out_ += ",\"";
    size_t from = 0;
    std::optional<std::int64_t> rev;
    for (;;) {
      auto chunk = db.read(key, from, kReadRunBytes);
      if (!chunk || (rev && *rev != chunk->rev)) {
        out_.resize(mark);
        return false;
      }
      rev = chunk->rev;
      appendAsciiJsonChars(out_, chunk->text);
      if (chunk->done) break;
      from = chunk->next;
    }
    out_ += "\"]";
    separator_ = ",";
    return true;
  }
  std::string finish(const std::vector<std::string>& later, const std::vector<std::string>& notices) {
    out_ += "];\nwindow.__tessarynLater = ";
    appendList(later);
    out_ += ";\nwindow.__tessarynNotices = ";
    appendList(notices);
    out_ += ";\n";
    return std::move(out_);
  }

 private:
  void appendList(const std::vector<std::string>& texts) {
    out_ += '[';
    const char* separator = "";
    for (const auto& text : texts) {
      out_ += separator;
      appendAsciiJsonString(out_, text);
      separator = ",";
    }
    out_ += ']';
  }
  std::string out_;
  const char* separator_ = "";
};

// Keys the page reads at start whatever their size: the index, and the
// current project (the one its start-up will load): its order, its cards
// and its notes. Versions, and other projects' cards, wait until read.
std::set<std::string> neededAtStart(const store::KvStore& db, bool& everything) {
  everything = !db.get(std::string(keys::kOldMigrated));  // the page's migration reads older keys
  std::string file = "nouveau-projet.js";
  auto index = db.get(std::string(keys::kIndex));
  auto cur = db.get(std::string(keys::kCurrent));
  if (index) {
    auto list = nlohmann::json::parse(*index, nullptr, false);
    if (list.is_discarded()) everything = true;  // the page may read it otherwise
    std::vector<const nlohmann::json*> entries;
    if (list.is_array())
      for (const auto& e : list)
        if (e.is_object()) entries.push_back(&e);
    bool known = false;
    for (const auto* e : entries)
      if (cur && e->contains("file") && (*e)["file"].is_string() && (*e)["file"].get<std::string>() == *cur) known = true;
    if (known) {
      file = *cur;
    } else if (!entries.empty()) {
      const auto& first = *entries.front();
      if (first.contains("file") && first["file"].is_string())
        file = first["file"].get<std::string>();
      else
        everything = true;  // a name the page makes by its own rules
    }
  }
  std::set<std::string> needed{keys::orderKey(file), keys::notesKey(file), keys::oldProjectKey(file)};
  if (auto order = db.get(keys::orderKey(file))) {
    auto ids = nlohmann::json::parse(*order, nullptr, false);
    if (ids.is_array())
      for (const auto& id : ids)
        needed.insert(keys::cardKey(file, id.is_string() ? id.get<std::string>() : id.dump()));
  }
  return needed;
}

// Keys of a project's layout: handed over only for the current project.
bool projectPart(std::string_view key) {
  return key.starts_with(keys::kOrderPrefix) || key.starts_with(keys::kCardPrefix) ||
         key.starts_with(keys::kVersionsPrefix);
}

}  // namespace

std::string storeSnapshotScript(const std::map<std::string, std::string>& values,
                                const std::vector<std::string>& notices, const std::vector<std::string>& later) {
  // Pairs, not an object literal: a key such as "__proto__" must stay a key.
  // ASCII-only JSON is also valid script text whatever the values hold.
  SnapshotScript script;
  size_t size = 0;
  for (const auto& [key, value] : values) size += key.size() + value.size() + 8;
  script.reserve(size);
  for (const auto& [key, value] : values) script.add(key, value);
  return script.finish(later, notices);
}

std::string storeHandoverScript(const store::KvStore* db, const std::vector<std::string>& notices) {
  SnapshotScript script;
  std::vector<std::string> later;
  if (db) {
    bool everything = false;
    auto needed = neededAtStart(*db, everything);
    auto keys = db->list();
    size_t size = 0;
    const auto now = [&](const store::KeyInfo& info) {
      if (needed.count(info.key)) return true;
      if (projectPart(info.key)) return false;
      return everything || info.bytes <= kSmallValueBytes;
    };
    for (auto& info : keys) {
      if (now(info))
        size += info.key.size() + info.bytes + 8;
      else
        later.push_back(info.key);
    }
    script.reserve(size);
    for (auto& info : keys) {
      if (!now(info)) continue;
      if (script.addRead(*db, info.key)) continue;
      if (auto value = db->get(info.key)) script.add(info.key, *value);
    }
  }
  return script.finish(later, notices);
}

}  // namespace tessaryn::host
