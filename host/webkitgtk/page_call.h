// Runs an async function body in the page and hands back its result as JSON.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

namespace tessaryn::host {

// `done` gets the value the body returns (awaited) as JSON text, or nothing
// when the page failed. It is not called once `cancellable` is cancelled.
void callPage(WebKitWebView* view, GCancellable* cancellable, const char* body,
              std::function<void(std::optional<std::string>)> done);

}  // namespace tessaryn::host
