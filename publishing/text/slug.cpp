/*
 * Reduces text to a lower-case ASCII slug by decomposing it, filtering code points and trimming
 * hyphens.
 */
#include "text/slug.h"

#include <glib.h>

#include <memory>

namespace tessaryn::publishing {
namespace {

bool isAsciiAlnum(gunichar c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isCombiningMark(gunichar c) { return c >= 0x0300 && c <= 0x036F; }

}  // namespace

std::string slugf(std::string_view text) {
  std::unique_ptr<gchar, decltype(&g_free)> nfd(
      g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFD), &g_free);

  std::string slug;
  // g_utf8_normalize returns null for invalid UTF-8; the slug then stays empty and becomes
  // "livre".
  if (nfd) {
    bool inRun = false;
    for (const gchar* p = nfd.get(); *p != '\0'; p = g_utf8_next_char(p)) {
      const gunichar c = g_utf8_get_char(p);
      // Skipped before the separator test, or "Été" would give "e-te" instead of "ete".
      if (isCombiningMark(c)) continue;
      if (isAsciiAlnum(c)) {
        slug.push_back(static_cast<char>(g_ascii_tolower(static_cast<gchar>(c))));
        inRun = false;
      } else if (!inRun) {
        slug.push_back('-');
        inRun = true;
      }
    }
  }
  const auto first = slug.find_first_not_of('-');
  if (first == std::string::npos) return "livre";
  const auto last = slug.find_last_not_of('-');
  // For example "-l-ete-" has first = 1 and last = 5, which leaves "l-ete".
  return slug.substr(first, last - first + 1);
}

}  // namespace tessaryn::publishing
