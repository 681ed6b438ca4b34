/*
 * Reads the page's JSON and writes the host's replies. parseMessage mends lone surrogates in the
 * raw text before parsing, working on the escapes themselves, and copies the text only when
 * something has to change. errorJson and replyText serve the way back.
 */
#include "bridge_message.h"

namespace tessaryn::host {
namespace {

// The code unit of the escape "\uXXXX" at `at`, or -1.
long escapedUnit(std::string_view json, size_t at) {
  if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return -1;
  long unit = 0;
  for (size_t k = at + 2; k < at + 6; ++k) {
    char c = json[k];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHigh(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::string> mendLoneSurrogates(std::string_view json) {
  std::string out;
  size_t copied = 0;
  bool mended = false;
  for (size_t i = json.find('\\'); i != std::string_view::npos && i < json.size(); i = json.find('\\', i)) {
    long unit = escapedUnit(json, i);
    if (unit < 0) {
      i += 2;  // another escape, such as \\ or \"
      continue;
    }
    // At the end of the text escapedUnit gives -1, which is not a low half.
    if (isHigh(unit) && isLow(escapedUnit(json, i + 6))) {
      i += 12;
      continue;
    }
    if (isHigh(unit) || isLow(unit)) {
      out.append(json, copied, i - copied).append("\\ufffd");
      copied = i + 6;
      mended = true;
    }
    i += 6;
  }
  if (!mended) return std::nullopt;
  out.append(json, copied);
  return out;
}

std::optional<nlohmann::json> parseMessage(std::string_view text) {
  auto mended = mendLoneSurrogates(text);
  // With exceptions off, bad JSON comes back as a discarded value.
  auto message = mended ? nlohmann::json::parse(*mended, nullptr, false) : nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  return message;
}

nlohmann::json errorJson(const Error& error) {
  nlohmann::json out = {{"code", codeName(error.code)}};
  if (!error.detail.empty()) out["detail"] = error.detail;
  // Causes nest to any depth.
  if (error.cause) out["cause"] = errorJson(*error.cause);
  return out;
}

std::string replyText(const nlohmann::json& reply) {
  return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tessaryn::host
