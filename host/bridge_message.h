// A message from the page: one JSON text (the page's JSON.stringify).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "error_code.h"

namespace tessaryn::host {

// The JSON text with every escaped lone surrogate (\ud800 not followed by
// its low half, or a low half alone) made U+FFFD, as the page does to its
// own copy: what the store keeps is then what the page holds. Nothing when
// there was nothing to mend.
std::optional<std::string> mendLoneSurrogates(std::string_view json);

// The message as an object, or nothing when the text is not a JSON object.
std::optional<nlohmann::json> parseMessage(std::string_view text);

// An error as the page receives it: {code, detail?, cause?}; the page words it.
nlohmann::json errorJson(const Error& error);

// A reply as JSON text; text that is not UTF-8 becomes U+FFFD.
std::string replyText(const nlohmann::json& reply);

}  // namespace tessaryn::host
