/*
 * Builds the address of a sources request from two parts checked separately: a host read from the
 * settings file and a path asked for by the page. A host that fails its checks is replaced by the
 * default, while a path that fails gives no address at all. The two are joined by plain
 * concatenation, which works because a configured host loses its trailing slashes and both
 * accepted paths start with one.
 */
#include "sources.h"

#include <glib.h>

#include <memory>
#include <string_view>

namespace tessaryn::host {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// What encodeURIComponent leaves, percent signs, and the query's own marks.
bool plainUrlText(std::string_view text, bool query) {
  for (unsigned char c : text) {
    if (g_ascii_isalnum(c)) continue;
    if (std::string_view("-_.!~*'()%").find(static_cast<char>(c)) != std::string_view::npos) continue;
    if (query && (c == '&' || c == '=')) continue;
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path settingsPath() {
  return std::filesystem::path(g_get_user_config_dir()) / "tessaryn" / "settings.ini";
}

std::string sourcesHost(const std::filesystem::path& settingsFile) {
  std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), g_key_file_free);
  if (!g_key_file_load_from_file(file.get(), settingsFile.c_str(), G_KEY_FILE_NONE, nullptr)) return kDefaultSourcesHost;
  std::unique_ptr<char, decltype(&g_free)> value(g_key_file_get_string(file.get(), "sources", "host", nullptr), g_free);
  if (!value) return kDefaultSourcesHost;
  std::string host = value.get();
  while (!host.empty() && (host.back() == '/' || g_ascii_isspace(host.back()))) host.pop_back();
  if (!startsWith(host, "https://") && !startsWith(host, "http://")) return kDefaultSourcesHost;
  // Only a host (and port): no path, query or credentials of its own.
  auto rest = std::string_view(host).substr(host.find("://") + 3);
  if (rest.empty() || rest.find_first_of("/?#@ ") != std::string_view::npos) return kDefaultSourcesHost;
  return host;
}

std::optional<std::string> sourcesUrl(const std::string& host, const std::string& path) {
  static constexpr std::string_view kSearch = "/w/api.php?";
  static constexpr std::string_view kSummary = "/api/rest_v1/page/summary/";
  std::string_view p(path);
  if (startsWith(p, kSearch) && plainUrlText(p.substr(kSearch.size()), true)) return host + path;
  // A summary needs a title after the prefix, whereas the search prefix is accepted with nothing
  // after it.
  if (startsWith(p, kSummary) && p.size() > kSummary.size() && plainUrlText(p.substr(kSummary.size()), false))
    return host + path;
  return std::nullopt;
}

}  // namespace tessaryn::host
