// libsoup side of the sources search: one shared session, asynchronous.
#include <libsoup/soup.h>

#include <memory>

#include "sources.h"

namespace tessaryn::host {
namespace {

// State of one request between fetch(), which allocates it, and onRead(), which frees it.
struct Pending {
  std::function<void(SourceAnswer)> done;
  SoupMessage* message;  // owned: unreferenced when the answer is in
};

void onRead(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes ownership back from the raw pointer, so the request is freed on every way out.
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
  SourceAnswer answer;
  // Null bytes mean the exchange itself failed. An HTTP error still arrives with bytes, so the
  // status is judged separately: a 404 becomes serverAnswered with "404", while a 204 with no body
  // is a success holding an empty text.
  if (!bytes) {
    // The library's message stays in the detail, for the log; the author reads the code's text.
    answer = Error{ErrorCode::networkError, error ? error->message : ""};
    if (error) g_error_free(error);
  } else {
    guint status = soup_message_get_status(pending->message);
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (status >= 200 && status < 300) answer = std::string(text ? text : "", size);
    else answer = Error{ErrorCode::serverAnswered, std::to_string(status)};
    g_bytes_unref(bytes);
  }
  g_object_unref(pending->message);
  pending->done(std::move(answer));
}

}  // namespace

struct SourcesClient::Session {
  SoupSession* soup = soup_session_new_with_options("user-agent", "Tessaryn", nullptr);
  ~Session() { g_object_unref(soup); }
};

SourcesClient::SourcesClient() : session_(std::make_unique<Session>()) {}
// Defined here, where Session is complete, because the unique_ptr must be able to delete it.
SourcesClient::~SourcesClient() = default;

void SourcesClient::fetch(const std::string& url, std::function<void(SourceAnswer)> done) {
  SoupMessage* message = soup_message_new("GET", url.c_str());
  // An address libsoup cannot parse gives null; `done` then runs at once, before fetch() returns.
  if (!message) return done(Error{ErrorCode::addressRefused});
  soup_message_headers_append(soup_message_get_request_headers(message), "Accept", "application/json");
  // The message's reference passes to Pending and is dropped in onRead().
  auto* pending = new Pending{std::move(done), message};
  soup_session_send_and_read_async(session_->soup, message, G_PRIORITY_DEFAULT, nullptr, &onRead, pending);
}

}  // namespace tessaryn::host
