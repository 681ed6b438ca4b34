/*
 * Starts a script in the web view and carries the C++ callback through WebKit's C interface as a
 * heap copy, which onFinished takes back when the call ends.
 */
#include "page_call.h"

#include <memory>

namespace tessaryn::host {
namespace {

using Done = std::function<void(std::optional<std::string>)>;

void onFinished(GObject* source, GAsyncResult* result, gpointer data) {
  // Taking ownership first frees the callback on every path, the cancelled return included.
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_clear_error(&error);
  if (cancelled) return;  // the window is gone: nobody to tell
  std::optional<std::string> json;
  if (value) {
    if (gchar* text = jsc_value_to_json(value, 0)) {
      json = text;
      g_free(text);
    } else {
      // A result with no JSON form, such as undefined, is still a success and must differ from the
      // empty optional that reports failure.
      json = "null";
    }
    g_object_unref(value);
  }
  (*done)(std::move(json));
}

}  // namespace

void callPage(WebKitWebView* view, GCancellable* cancellable, const char* body, Done done) {
  webkit_web_view_call_async_javascript_function(view, body, -1, nullptr, nullptr, nullptr, cancellable, &onFinished,
                                                 new Done(std::move(done)));
}

}  // namespace tessaryn::host
