/*
 * Follows GTK's signals for a window and its web view, and passes the window's state to the page
 * as a "tessaryn:window" event. The window signals update two remembered flags and send only when
 * a flag changes, while a finished page load sends the flags again if either is false. The
 * constructor connects the handlers with a raw pointer to the object, so the destructor must
 * disconnect them before it gives up its references.
 */
#include "window_presence.h"

#include <string>

namespace tessaryn::host {

WindowPresence::WindowPresence(GtkWindow* window, WebKitWebView* view)
    : window_(GTK_WINDOW(g_object_ref(window))), view_(WEBKIT_WEB_VIEW(g_object_ref(view))), cancellable_(g_cancellable_new()) {
  stateHandler_ = g_signal_connect(window_, "window-state-event", G_CALLBACK(&WindowPresence::onState), this);
  activeHandler_ = g_signal_connect(window_, "notify::is-active", G_CALLBACK(&WindowPresence::onActive), this);
  loadHandler_ = g_signal_connect(view_, "load-changed", G_CALLBACK(&WindowPresence::onLoad), this);
}

WindowPresence::~WindowPresence() {
  // Cancels script calls still under way; the handlers then go while both objects are still
  // referenced, so none can run with a dangling pointer.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  g_signal_handler_disconnect(window_, stateHandler_);
  g_signal_handler_disconnect(window_, activeHandler_);
  g_signal_handler_disconnect(view_, loadHandler_);
  g_object_unref(view_);
  g_object_unref(window_);
}

gboolean WindowPresence::onState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<WindowPresence*>(data);
  // Maximizing, for example, changes the state but neither of these bits, so nothing is sent.
  const bool shown = !(event->new_window_state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN));
  if (shown != self->shown_) {
    self->shown_ = shown;
    self->tell();
  }
  return FALSE;  // the window's own handlers see it too
}

void WindowPresence::onActive(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WindowPresence*>(data);
  const bool active = gtk_window_is_active(self->window_);
  if (active != self->active_) {
    self->active_ = active;
    self->tell();
  }
}

// A page that loads while the window is away learns it at once (it starts
// out taking the window as shown and active).
void WindowPresence::onLoad(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WindowPresence*>(data);
  if (event == WEBKIT_LOAD_FINISHED && !(self->shown_ && self->active_)) self->tell();
}

void WindowPresence::tell() {
  std::string script = std::string("window.dispatchEvent(new CustomEvent('tessaryn:window', {detail: {shown: ") +
                       (shown_ ? "true" : "false") + ", active: " + (active_ ? "true" : "false") + "}}));";
  // -1 means the script is null-terminated. With no callback, the outcome is ignored.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, cancellable_, nullptr, nullptr);
}

}  // namespace tessaryn::host
