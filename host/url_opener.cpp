/*
 * Lets an address out of the app only if it parses as a URI with a listed scheme, then has GIO
 * launch the default program for it; openUrl runs that check itself.
 */
#include "url_opener.h"

#include <gio/gio.h>

#include <memory>

namespace tessaryn::host {

bool isOpenableUrl(std::string_view url) {
  // g_uri_parse needs a terminated string, which a string_view does not promise.
  std::string text(url);
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr),
                                                   g_uri_unref);
  if (!uri) return false;
  std::string scheme = g_uri_get_scheme(uri.get());
  for (auto& c : scheme) c = static_cast<char>(g_ascii_tolower(c));
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

Status openUrl(std::string_view url) {
  if (!isOpenableUrl(url)) return Error{ErrorCode::addressRefused};
  std::string text(url);
  GError* err = nullptr;
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &err)) {
    Error failed{ErrorCode::noProgramForAddress, err ? err->message : ""};
    g_clear_error(&err);
    return failed;
  }
  return Status::success();
}

}  // namespace tessaryn::host
