// The app's own dialogs as GTK builds them (run under a virtual display).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_dialogs.h"
#include "script_dialogs.h"

using namespace tessaryn::host;

namespace {

// gtk_init_check returns false when there is no display, where gtk_init would end the whole
// process.
void needGtk() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

// g_object_get hands over a newly allocated string, which is freed here once copied. An unset
// property comes back as null and is read as "".
std::string textOf(GtkWidget* dialog, const char* property) {
  gchar* text = nullptr;
  g_object_get(dialog, property, &text, nullptr);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Reaches the button row through the parent of the OK button, so the dialog must have a button
// with the OK response.
std::vector<std::string> buttonLabels(GtkWidget* dialog) {
  std::vector<std::string> labels;
  // The row the OK button sits in, left to right.
  GtkWidget* row = gtk_widget_get_parent(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));
  GList* buttons = gtk_container_get_children(GTK_CONTAINER(row));
  for (GList* b = buttons; b; b = b->next)
    if (GTK_IS_BUTTON(b->data)) labels.push_back(gtk_button_get_label(GTK_BUTTON(b->data)));
  // Only the list cells are the caller's; the buttons still belong to the row.
  g_list_free(buttons);
  return labels;
}

}  // namespace

// The labels follow the language tag: "en-GB" counts as English, while "de", which has no texts of
// its own here, falls back to the French "Annuler". The message is cut at its first line, and the
// blank line after it appears in neither part.
TEST(MessageDialogs, AlertsAndConfirmationsInTheInterfaceLanguageModalToTheWindow) {
  needGtk();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const struct {
    WebKitScriptDialogType type;
    const char* lang;
    std::vector<std::string> buttons;
  } cases[] = {
      {WEBKIT_SCRIPT_DIALOG_ALERT, "fr", {"OK"}},
      {WEBKIT_SCRIPT_DIALOG_CONFIRM, "fr", {"Annuler", "OK"}},
      {WEBKIT_SCRIPT_DIALOG_ALERT, "en", {"OK"}},
      {WEBKIT_SCRIPT_DIALOG_CONFIRM, "en", {"Cancel", "OK"}},
      {WEBKIT_SCRIPT_DIALOG_CONFIRM, "en-GB", {"Cancel", "OK"}},
      {WEBKIT_SCRIPT_DIALOG_CONFIRM, "de", {"Annuler", "OK"}},
  };
  for (const auto& c : cases) {
    // Names the failing case by its tag and the number of the dialog type.
    const std::string label = std::string(c.lang) + " " + std::to_string(c.type);
    GtkWidget* dialog = buildMessageDialog(
        GTK_WINDOW(window),
        scriptDialogSpec(c.type, "⚠ Supprimer ?\n\nLe texte <b>reste</b> tel quel & entier.", languageFromTag(c.lang)));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Tessaryn") << label;
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog))) << label;
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(window)) << label;
    EXPECT_EQ(buttonLabels(dialog), c.buttons) << label;
    // The first line heads the box; the rest is shown below it, as plain text.
    EXPECT_EQ(textOf(dialog, "text"), "⚠ Supprimer ?") << label;
    EXPECT_EQ(textOf(dialog, "secondary-text"), "Le texte <b>reste</b> tel quel & entier.") << label;
    // Starts as TRUE, so the check below passes only if the property was really read as FALSE.
    // With markup on, <b> would be taken as formatting and the lone & as an error.
    gboolean markup = TRUE;
    g_object_get(dialog, "secondary-use-markup", &markup, nullptr);
    EXPECT_FALSE(markup) << label;
    // GTK itself keeps a reference to a toplevel window, so it has to be destroyed explicitly.
    gtk_widget_destroy(dialog);
  }
  gtk_widget_destroy(window);
}

// Also covers a dialog without a parent window, and a message of one line, which leaves the
// secondary text empty.
TEST(MessageDialogs, AnswerIsTheDefaultButtonOnEnter) {
  needGtk();
  GtkWidget* dialog =
      buildMessageDialog(nullptr, scriptDialogSpec(WEBKIT_SCRIPT_DIALOG_CONFIRM, "Une ligne", UiLanguage::French));
  GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(gtk_widget_get_can_default(ok) && gtk_widget_has_default(ok));
  EXPECT_EQ(textOf(dialog, "secondary-text"), "");
  gtk_widget_destroy(dialog);
}

// The theme setting is shared by the whole process, so it is written before each DarkPreference is
// built, giving it a known desktop choice to start from. With a light desktop the theme follows
// the page both ways; with a dark one a light page changes nothing.
TEST(MessageDialogs, DarkWhenTheDesktopOrThePageIs) {
  needGtk();
  GtkSettings* settings = gtk_settings_get_default();
  // Reads the setting afresh on each call, so it shows the effect of the latest setPageDark.
  auto dark = [&] {
    gboolean value = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &value, nullptr);
    return value != FALSE;
  };
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
  DarkPreference lightDesktop;
  lightDesktop.setPageDark(true);
  EXPECT_TRUE(dark());
  lightDesktop.setPageDark(false);
  EXPECT_FALSE(dark());
  g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  DarkPreference darkDesktop;
  darkDesktop.setPageDark(false);
  EXPECT_TRUE(dark()) << "the desktop's own choice stays";
}
