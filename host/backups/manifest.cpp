/*
 * Turns a Manifest into one line of JSON followed by a checksum line, and back. Decoding verifies
 * the checksum over the raw bytes before the JSON is parsed, so a cut or edited text is turned
 * away early. It then checks the format and version, and last the shape of the values. The field
 * names and the order inside a chunk triple must match in both directions. Nothing is kept between
 * calls.
 */
#include "manifest.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "snapshot_name.h"

namespace tessaryn::backups {
namespace {

using nlohmann::json;

constexpr const char* kFormat = "tessaryn-sauvegarde";
constexpr int kVersion = 1;
constexpr std::string_view kSumPrefix = "sha256 ";

// Two lowercase digits per byte, high half first: the byte 0x4a gives "4a". bytesOfHex accepts no
// uppercase, so the two must keep the same alphabet.
std::string hexOf(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Reverses hexOf: "4a" becomes 4 * 16 + 10 = 74. An odd length or a character outside 0-9 and a-f
// refuses the whole string; an empty one gives an empty key.
std::optional<std::string> bytesOfHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (char c : hex.substr(i, 2)) {
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return std::nullopt;
      value = value * 16 + d;
    }
    out += static_cast<char>(value);
  }
  return out;
}

bool isText(std::string_view s) { return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr); }

// Refuses a missing, negative, fractional or non-numeric field and leaves `out` as it was.
template <typename T>
bool number(const json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_unsigned()) return false;
  out = it->get<T>();
  return true;
}

}  // namespace

std::string encodeManifest(const Manifest& m) {
  json projects = json::array();
  for (const auto& p : m.projects)
    projects.push_back({{"file", p.file}, {"name", p.name}, {"type", p.type}, {"cards", p.cards},
                        {"words", p.words}, {"indexed", p.indexed}});
  json values = json::array();
  for (const auto& v : m.values) {
    json chunks = json::array();
    // A chunk is told by position: digest, raw length, stored length. decodeManifest reads them
    // back in this order.
    for (const auto& c : v.chunks) chunks.push_back(json::array({toHex(c.digest), c.raw, c.stored}));
    json value = {{"bytes", v.bytes}, {"chunks", std::move(chunks)}};
    // A key is text; one that is not valid UTF-8 is kept byte for byte.
    if (isText(v.key))
      value["key"] = v.key;
    else
      value["keyHex"] = hexOf(v.key);
    values.push_back(std::move(value));
  }
  json body = {{"format", kFormat},   {"version", kVersion},           {"at", millisSinceEpoch(m.at)},
               {"reason", m.reason},  {"hash", m.hash},                {"projects", std::move(projects)},
               {"values", std::move(values)}};
  // Invalid UTF-8 in a name or reason becomes a replacement character instead of making dump
  // throw. Keys avoid that loss through keyHex. Without indentation the body stays on one line.
  std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
  // The sum covers the body without the newline added next; the decoder leaves that newline out
  // too.
  const std::string sum = toHex(sha256(text));
  text += "\n";
  text += kSumPrefix;
  text += sum;
  text += "\n";
  return text;
}

std::optional<Manifest> decodeManifest(std::string_view text, Error& why) {
  // `why` is set ahead of each stage, so the early returns below need not name their own error.
  why = Error{ErrorCode::snapshotDescriptionAltered};
  // Prefix 7, digest 64 and newline 1 make 72. The shortest text let through is therefore 73
  // bytes, with the body's newline 73 bytes from the end.
  const size_t sumLine = kSumPrefix.size() + 64 + 1;
  if (text.size() < sumLine + 1 || text.back() != '\n' || text[text.size() - sumLine - 1] != '\n') return std::nullopt;
  std::string_view body = text.substr(0, text.size() - sumLine - 1);
  std::string_view sum = text.substr(text.size() - sumLine, sumLine - 1);
  if (!sum.starts_with(kSumPrefix)) return std::nullopt;
  auto recorded = digestOfHex(sum.substr(kSumPrefix.size()));
  if (!recorded || *recorded != sha256(body)) return std::nullopt;

  // The bytes are as they were written from here on, so a refusal now means a layout this code
  // does not read.
  why = Error{ErrorCode::snapshotOtherVersion};
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object() || j.value("format", "") != kFormat || j.value("version", 0) != kVersion)
    return std::nullopt;
  Manifest m;
  long long at = 0;
  auto atIt = j.find("at");
  if (atIt == j.end() || !atIt->is_number_integer()) return std::nullopt;
  at = atIt->get<long long>();
  m.at = TimePoint(std::chrono::milliseconds(at));
  m.reason = j.value("reason", "");
  m.hash = j.value("hash", "");
  auto projects = j.find("projects");
  auto values = j.find("values");
  if (m.hash.empty() || projects == j.end() || !projects->is_array() || values == j.end() || !values->is_array())
    return std::nullopt;
  // A missing project field takes a default, as these entries are a summary for display. The
  // values below get no such leniency, since content is rebuilt from them.
  for (const auto& p : *projects) {
    if (!p.is_object()) return std::nullopt;
    m.projects.push_back({p.value("file", ""), p.value("name", ""), p.value("type", ""), p.value("cards", size_t{0}),
                          p.value("words", size_t{0}), p.value("indexed", true)});
  }
  for (const auto& v : *values) {
    if (!v.is_object()) return std::nullopt;
    ValueRef value;
    if (v.contains("key") && v["key"].is_string()) {
      value.key = v["key"].get<std::string>();
    } else if (v.contains("keyHex") && v["keyHex"].is_string()) {
      auto key = bytesOfHex(v["keyHex"].get<std::string>());
      if (!key) return std::nullopt;
      value.key = std::move(*key);
    } else {
      return std::nullopt;
    }
    if (!number(v, "bytes", value.bytes) || !v.contains("chunks") || !v["chunks"].is_array()) return std::nullopt;
    std::uint64_t total = 0;
    for (const auto& c : v["chunks"]) {
      if (!c.is_array() || c.size() != 3 || !c[0].is_string() || !c[1].is_number_unsigned() ||
          !c[2].is_number_unsigned())
        return std::nullopt;
      auto digest = digestOfHex(c[0].get<std::string>());
      if (!digest) return std::nullopt;
      ChunkRef ref{*digest, c[1].get<std::uint32_t>(), c[2].get<std::uint32_t>()};
      total += ref.raw;
      value.chunks.push_back(ref);
    }
    // The chunk lengths must add up to the value's length: chunks of 16384 and 500 bytes need
    // "bytes" to be 16884.
    if (total != value.bytes) return std::nullopt;
    m.values.push_back(std::move(value));
  }
  // Clears the error left from the stage above, so success does not come with a stale reason.
  why = Error{};
  return m;
}

}  // namespace tessaryn::backups
