// The app's own message dialogs: titled "Tessaryn", modal to the main
// window, buttons in the interface's language.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace tessaryn::host {

struct DialogButton {
  std::string label;
  int response;  // GtkResponseType or one of the caller's own (>= 0)
};

struct MessageDialogSpec {
  GtkMessageType type = GTK_MESSAGE_INFO;
  std::string message;  // first line shown as the heading, the rest below it
  std::vector<DialogButton> buttons;  // in reading order; the last is the default
};

// A hidden dialog, transient for and modal to `parent` (which may be null).
// Texts are shown as plain text, never as markup.
GtkWidget* buildMessageDialog(GtkWindow* parent, const MessageDialogSpec& spec);

// Shows a dialog and waits for the answer (for start-up, before any window).
int runMessageDialog(GtkWindow* parent, const MessageDialogSpec& spec);

// Dark dialogs when the desktop asks for them or the page is dark.
class DarkPreference {
 public:
  DarkPreference();  // reads the desktop's preference before the app changes it
  void setPageDark(bool dark);

 private:
  bool desktopDark_ = false;
};

}  // namespace tessaryn::host
