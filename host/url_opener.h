// Hands external links to the desktop's default handler.
#pragma once

#include <string>
#include <string_view>

#include "error_code.h"

namespace tessaryn::host {

// Only these leave the app: http, https, mailto, tel.
bool isOpenableUrl(std::string_view url);

// Opens the URL with the desktop's default handler, or says why not.
Status openUrl(std::string_view url);

}  // namespace tessaryn::host
