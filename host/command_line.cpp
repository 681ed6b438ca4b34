/*
 * Reads the program's arguments and produces the texts it prints in a terminal. parseCommandLine
 * only records what it found: acting on help, version or unknown options is up to the caller.
 * Toolkit options are recognised so that they are not reported as unknown, but they are not
 * stored. The text functions return finished strings, newline included, and print nothing
 * themselves.
 */
#include "command_line.h"

#include <glib.h>

#include "app_config.h"

namespace tessaryn::host {

namespace {

// What gtk_init takes for itself (and removes) when it runs; those with a
// value take it after "=" or as the next argument.
constexpr std::string_view kToolkitWithValue[] = {"--display", "--class", "--name", "--gtk-module",
                                                  "--gtk-debug", "--gtk-no-debug", "--gdk-debug", "--gdk-no-debug"};

// Matches the bare name alone. "--display=:1" already carries its value, so the argument after it
// must be read as an option of its own.
bool takesNextAsValue(const std::string& a) {
  for (auto name : kToolkitWithValue)
    if (a == name) return true;
  return false;
}

// Accepts both spellings, "--name x" and "--name=x". The "=" is part of the comparison, so a
// longer option that merely begins with one of these names is not taken for it.
bool isToolkitOption(const std::string& a) {
  for (auto name : kToolkitWithValue)
    if (a == name || a.starts_with(std::string(name) + "=")) return true;
  return a == "--g-fatal-warnings" || a == "--sync";
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // Starts at index 0, so the list must come without the program's name, which would otherwise
  // land in unknown. A toolkit option with a separate value advances i once more: in "--display :1
  // --help", ":1" is skipped and help is set. If such an option comes last, i simply passes the
  // end and the loop stops.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& a = args[i];
    if (a == "-h" || a == "--help") line.help = true;
    else if (a == "-V" || a == "--version") line.version = true;
    else if (a == "--automation") line.automation = true;
    else if (isToolkitOption(a)) i += takesNextAsValue(a) ? 1 : 0;
    else line.unknown.push_back(a);
  }
  // The flags do not exclude one another: "-h -V" sets both, and unknown arguments keep the order
  // in which they were given.
  return line;
}

std::string versionText() { return std::string(config::kProductName) + " " + config::kVersion + "\n"; }

std::string helpText(UiLanguage language, const HelpPaths& paths) {
  // Any language other than English gets the French text below. The two texts are separate
  // literals, so a new option, path or exit status has to be written in both.
  if (language == UiLanguage::English) {
    // Adjacent literals are joined before "+" applies, which lets the paths be inserted as strings
    // in between. The exit statuses at the end are typed by hand and must match the kExit
    // constants: 0, 1, 2 and 101.
    return "Usage: tessaryn [OPTION]\n"
           "Tessaryn, the writing workshop by cartouches: opens its window on your workspace.\n"
           "One window per workspace; a second start brings the open window forward.\n"
           "\n"
           "Options:\n"
           "  -h, --help       print this help and exit\n"
           "  -V, --version    print the version and exit\n"
           "  --automation     let WebKit's WebDriver control the window (tests only)\n"
           "  GTK's own options (--display=DISPLAY…) are accepted too.\n"
           "\n"
           "Files (never removed by uninstalling the app):\n"
           "  " + paths.workspace + "/workspace.db   the workspace: every project, note and setting\n"
           "  " + paths.workspace + "/sauvegardes/   snapshots of the workspace\n"
           "  " + paths.config + "/   window size and place, sources settings\n"
           "  " + paths.downloads + "/   where exported books and projects land\n"
           "\n"
           "Environment: XDG_DATA_HOME and XDG_CONFIG_HOME choose the folders above (default\n"
           "~/.local/share and ~/.config); the downloads folder comes from xdg-user-dirs;\n"
           "DISPLAY or WAYLAND_DISPLAY the screen; LANGUAGE, LC_ALL, LC_MESSAGES, LANG the\n"
           "language of this help (the window's language is chosen in the app).\n"
           "\n"
           "Exit status: 0 closed normally (or the open window was brought forward),\n"
           "1 the workspace is open in another Tessaryn, 2 unknown option,\n"
           "101 the app could not start (no display, workspace not prepared).\n";
  }
  // Same sections and same three paths as the English text, in the same order.
  return "Utilisation : tessaryn [OPTION]\n"
         "Tessaryn, l'atelier d'écriture par cartouches : ouvre sa fenêtre sur ton atelier.\n"
         "Une fenêtre par atelier ; un second lancement ramène la fenêtre déjà ouverte.\n"
         "\n"
         "Options :\n"
         "  -h, --help       affiche cette aide et quitte\n"
         "  -V, --version    affiche la version et quitte\n"
         "  --automation     laisse le WebDriver de WebKit piloter la fenêtre (tests seulement)\n"
         "  Les options de GTK (--display=ÉCRAN…) sont acceptées aussi.\n"
         "\n"
         "Fichiers (jamais supprimés quand on désinstalle l'application) :\n"
         "  " + paths.workspace + "/workspace.db   l'atelier : projets, notes et réglages\n"
         "  " + paths.workspace + "/sauvegardes/   les sauvegardes de l'atelier\n"
         "  " + paths.config + "/   taille et place de la fenêtre, réglages des sources\n"
         "  " + paths.downloads + "/   où arrivent les livres et projets exportés\n"
         "\n"
         "Environnement : XDG_DATA_HOME et XDG_CONFIG_HOME choisissent les dossiers ci-dessus\n"
         "(par défaut ~/.local/share et ~/.config) ; le dossier des téléchargements vient de\n"
         "xdg-user-dirs ; DISPLAY ou WAYLAND_DISPLAY l'écran ; LANGUAGE, LC_ALL, LC_MESSAGES,\n"
         "LANG la langue de cette aide (celle de la fenêtre se choisit dans l'application).\n"
         "\n"
         "Code de sortie : 0 fermeture normale (ou fenêtre déjà ouverte ramenée),\n"
         "1 l'atelier est ouvert dans un autre Tessaryn, 2 option inconnue,\n"
         "101 l'application n'a pas pu démarrer (pas d'écran, atelier non préparé).\n";
}

std::string unknownOptionText(UiLanguage language, std::string_view option) {
  // A string_view cannot be joined to a literal with "+", hence the copy.
  const std::string o(option);
  return language == UiLanguage::English
             ? "tessaryn: unknown option '" + o + "'\nTry 'tessaryn --help'.\n"
             : "tessaryn : option inconnue « " + o + " »\nEssaie « tessaryn --help ».\n";
}

UiLanguage terminalLanguage() {
  // GLib lists the locale names by preference and keeps ownership, so the array must not be freed.
  const gchar* const* names = g_get_language_names();
  const std::string first = names && names[0] ? names[0] : "C";
  // Only the first preference counts: "fr_CA.UTF-8" selects French, while a list of "de" then "fr"
  // selects English, as does the "C" fallback.
  return first.starts_with("fr") ? UiLanguage::French : UiLanguage::English;
}

}  // namespace tessaryn::host
