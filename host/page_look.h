// What the host's own dialogs take from the page: its language and whether
// it is drawn dark, reported by a small script whenever either changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dialog_texts.h"

namespace tessaryn::host {

inline constexpr const char* kPageLookHandler = "tessarynLook";

struct PageLook {
  UiLanguage language = UiLanguage::French;
  bool dark = false;
};

// Injected at document start: posts {"lang","dark"} as JSON text to the
// handler above once the document is parsed and after every change of the
// root's lang or the body's class (a palette change).
const char* pageLookScript();

// Nothing when the message is not what the script sends.
std::optional<PageLook> parsePageLook(std::string_view json);

}  // namespace tessaryn::host
