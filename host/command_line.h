// What `tessaryn` accepts on its command line, and what --help and --version
// print. The app opens no file given to it: projects come in through the
// app's own import commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dialog_texts.h"

namespace tessaryn::host {

// Exit statuses, as documented in --help and the manual page.
inline constexpr int kExitOk = 0;
inline constexpr int kExitWorkspaceBusy = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitStartFailure = 101;

struct CommandLine {
  bool help = false;
  bool version = false;
  bool automation = false;       // lets WebKit's WebDriver control the web view (tests)
  std::vector<std::string> unknown;
};

// Reads the arguments; GTK's own (--display…) are left to gtk_init.
CommandLine parseCommandLine(const std::vector<std::string>& args);

struct HelpPaths {
  std::string workspace;  // the workspace folder
  std::string config;     // the settings folder
  std::string downloads;  // where exported files land
};

std::string helpText(UiLanguage language, const HelpPaths& paths);
std::string versionText();
std::string unknownOptionText(UiLanguage language, std::string_view option);

// The language of the terminal's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
UiLanguage terminalLanguage();

}  // namespace tessaryn::host
