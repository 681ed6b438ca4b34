// Hands external links to the desktop's default handler.
#pragma once

#include <string>
#include <string_view>

namespace tessaryn::host {

// Only these leave the app: http, https, mailto, tel.
bool isOpenableUrl(std::string_view url);

// Opens the URL with the desktop's default handler; false with a reason otherwise.
bool openUrl(std::string_view url, std::string& error);

}  // namespace tessaryn::host
