/*
 * Turns a MessageDialogSpec into a GTK message dialog, which is either returned hidden for the
 * caller to present or run in a nested main loop until it is answered. Both routes share one
 * builder, so text splitting, placement and default button stay alike. DarkPreference separately
 * remembers the desktop's dark setting and combines it with the page's.
 */
#include "message_dialogs.h"

#include "app_config.h"

namespace tessaryn::host {

GtkWidget* buildMessageDialog(GtkWindow* parent, const MessageDialogSpec& spec) {
  const auto cut = spec.message.find('\n');
  const std::string heading = spec.message.substr(0, cut);
  std::string detail = cut == std::string::npos ? "" : spec.message.substr(cut + 1);
  // "Saved\n\nTo disk" gives the heading "Saved" and the detail "To disk". When only newlines
  // follow the heading, the search returns npos and the erase empties the detail.
  detail.erase(0, detail.find_first_not_of('\n'));
  GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), spec.type,
                                             GTK_BUTTONS_NONE, "%s", heading.c_str());
  if (detail.find_first_not_of(" \n") != std::string::npos)
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), config::kWindowTitle);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), parent != nullptr);
  gtk_window_set_position(GTK_WINDOW(dialog), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  for (const auto& button : spec.buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), button.label.c_str(), button.response);
  if (!spec.buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(dialog), spec.buttons.back().response);
  return dialog;
}

int runMessageDialog(GtkWindow* parent, const MessageDialogSpec& spec) {
  GtkWidget* dialog = buildMessageDialog(parent, spec);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  // gtk_dialog_run hides nothing and frees nothing once answered, so the dialog must be destroyed
  // here.
  gtk_widget_destroy(dialog);
  return response;
}

DarkPreference::DarkPreference() {
  gboolean dark = FALSE;
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  desktopDark_ = dark;
}

void DarkPreference::setPageDark(bool dark) {
  // The setting is overwritten here, so a page that turns light falls back to the stored desktop
  // value, not to light.
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-application-prefer-dark-theme", desktopDark_ || dark, nullptr);
}

}  // namespace tessaryn::host
