/*
 * Leans on GLib to decode single characters and repair whole strings; unescaped text passes
 * through makeValid too, so both string functions give back valid UTF-8.
 */
#include "utf8_reader.h"

#include <memory>

namespace tessaryn::utf8 {

Char at(std::string_view text, std::size_t i) {
  if (i >= text.size()) return {};
  auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {lead, 1};
  // The remaining size bounds the read, so a character cut off by the end of the view is refused:
  // the bytes E2 82 alone give length 0.
  gunichar code = g_utf8_get_char_validated(text.data() + i, static_cast<gssize>(text.size() - i));
  // (gunichar)-1: not UTF-8; (gunichar)-2: cut short.
  if (code == static_cast<gunichar>(-1) || code == static_cast<gunichar>(-2)) return {};
  return {static_cast<char32_t>(code), sequenceBytes(lead)};
}

std::string makeValid(std::string_view bytes) {
  std::unique_ptr<gchar, decltype(&g_free)> valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())),
                                                  g_free);
  return valid ? std::string(valid.get()) : std::string();
}

std::string percentDecode(std::string_view text) {
  std::string copy(text);
  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(
      g_uri_unescape_bytes(copy.c_str(), static_cast<gssize>(copy.size()), nullptr, nullptr), g_bytes_unref);
  // "100%" ends in a malformed escape, so GLib gives null and the text stays as written; "a%20b"
  // becomes "a b".
  if (!bytes) return makeValid(text);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return makeValid(std::string_view(data ? data : "", size));
}

}  // namespace tessaryn::utf8
