// The page's alert() and confirm() shown as the app's own dialogs. The page
// stays blocked until the author answers, as with the engine's own boxes.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "dialog_texts.h"
#include "message_dialogs.h"

namespace tessaryn::host {

// What the dialog for an alert or a confirmation shows: its title, text and buttons.
MessageDialogSpec scriptDialogSpec(WebKitScriptDialogType type, const char* message, UiLanguage language);

class ScriptDialogs {
 public:
  ScriptDialogs(GtkWindow* parent, std::function<UiLanguage()> language)
      : parent_(parent), language_(std::move(language)) {}
  ScriptDialogs(const ScriptDialogs&) = delete;
  ScriptDialogs& operator=(const ScriptDialogs&) = delete;
  ~ScriptDialogs() { dismiss(); }

  // For the web view's "script-dialog" signal: true when shown here, false
  // to leave the dialog to the engine (prompts, leave-page questions).
  bool show(WebKitScriptDialog* dialog);

  // Answers the open dialog, if any, as Cancel would (the window is closing).
  void dismiss();

 private:
  static void onResponse(GtkDialog* widget, int response, gpointer data);
  void finish(bool confirmed);

  GtkWindow* parent_;
  std::function<UiLanguage()> language_;
  WebKitScriptDialog* open_ = nullptr;  // held until answered
  GtkWidget* widget_ = nullptr;
};

}  // namespace tessaryn::host
