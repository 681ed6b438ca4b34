// What the host's own dialogs say, in the interface's language.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn::host {

enum class UiLanguage { French, English };

// The page's language tag ("fr", "en", "en-GB"…); anything unknown is French.
UiLanguage languageFromTag(std::string_view tag);

struct ButtonLabels {
  const char* ok;
  const char* cancel;
};
ButtonLabels buttonLabels(UiLanguage language);

// Shown by a second copy that finds the workspace open in another one.
std::string workspaceBusyMessage(const std::filesystem::path& folder, std::optional<long> holder);

// Closing while changes are not on disk; `projects` names the unsaved
// projects (when there are none, only notes or the project list are).
struct UnsavedCloseTexts {
  std::string message;  // heading, then the detail below it
  const char* save;     // save the projects as .json files, then close
  const char* discard;  // close anyway
  const char* stay;     // keep the window open
};
UnsavedCloseTexts unsavedCloseTexts(UiLanguage language, const std::vector<std::string>& projects);

// After the rescue: where the files landed, or why they did not.
std::string rescueReport(UiLanguage language, const std::vector<std::string>& saved,
                         const std::vector<std::string>& failures);

}  // namespace tessaryn::host
