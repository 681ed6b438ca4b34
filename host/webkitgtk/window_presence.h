// Tells the page whether its window is on the screen and has the keyboard,
// as GTK knows it (the page alone cannot always tell: under automation the
// engine keeps it focused). The page rests what it animates while it is not.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tessaryn::host {

class WindowPresence {
 public:
  WindowPresence(GtkWindow* window, WebKitWebView* view);
  ~WindowPresence();
  WindowPresence(const WindowPresence&) = delete;
  WindowPresence& operator=(const WindowPresence&) = delete;

 private:
  static gboolean onState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static void onActive(GObject* window, GParamSpec* spec, gpointer self);
  static void onLoad(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  void tell();

  GtkWindow* window_;  // both held until the handlers are gone
  WebKitWebView* view_;
  GCancellable* cancellable_;
  gulong stateHandler_ = 0;
  gulong activeHandler_ = 0;
  gulong loadHandler_ = 0;
  bool shown_ = true;
  bool active_ = true;
};

}  // namespace tessaryn::host
