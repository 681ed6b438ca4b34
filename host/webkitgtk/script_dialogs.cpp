/*
 * Shows the page's alerts and confirmations as GTK dialogs without a nested loop, while WebKit
 * holds the page until the request is closed. show keeps the request and its widget as the one
 * open pair; a response, a dismissal or destruction of the object then ends in finish, which
 * answers the page and lets go of both.
 */
#include "script_dialogs.h"

#include <utility>

namespace tessaryn::host {

MessageDialogSpec scriptDialogSpec(WebKitScriptDialogType type, const char* message, UiLanguage language) {
  const ButtonLabels labels = buttonLabels(language);
  MessageDialogSpec spec;
  spec.message = message ? message : "";
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    spec.type = GTK_MESSAGE_QUESTION;
    spec.buttons = {{labels.cancel, GTK_RESPONSE_CANCEL}, {labels.ok, GTK_RESPONSE_OK}};
  } else {
    spec.type = GTK_MESSAGE_INFO;
    spec.buttons = {{labels.ok, GTK_RESPONSE_OK}};
  }
  return spec;
}

bool ScriptDialogs::show(WebKitScriptDialog* dialog) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return false;
  dismiss();  // the page runs one at a time; never leave one unanswered
  open_ = webkit_script_dialog_ref(dialog);
  widget_ = buildMessageDialog(parent_, scriptDialogSpec(type, webkit_script_dialog_get_message(dialog), language_()));
  // GTK can destroy the widget by itself, for instance along with its parent. widget_ then becomes
  // null, and a later finish skips the widget but still answers the page.
  g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  g_signal_connect(widget_, "response", G_CALLBACK(&ScriptDialogs::onResponse), this);
  gtk_window_present(GTK_WINDOW(widget_));
  return true;
}

void ScriptDialogs::onResponse(GtkDialog*, int response, gpointer data) {
  // Closing the dialog by its frame or with Escape gives another response code, so it counts as
  // Cancel.
  static_cast<ScriptDialogs*>(data)->finish(response == GTK_RESPONSE_OK);
}

void ScriptDialogs::dismiss() {
  if (open_) finish(false);
}

void ScriptDialogs::finish(bool confirmed) {
  // Both members are emptied before anything is torn down, so a call that comes back in finds
  // nothing open and cannot answer twice.
  WebKitScriptDialog* dialog = std::exchange(open_, nullptr);
  GtkWidget* widget = std::exchange(widget_, nullptr);
  if (widget) {
    // The weak pointer is tied to the address of widget_, which the next dialog reuses; left in
    // place, the old widget's end could null the new one.
    g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget_));
    g_signal_handlers_disconnect_by_data(widget, this);
    gtk_widget_destroy(widget);
  }
  if (!dialog) return;
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
  // Closing lets the page continue, so the confirmed flag has to be set before it.
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
}

}  // namespace tessaryn::host
