// Saves files the author exports into the user's downloads folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "error_code.h"

namespace tessaryn::host {

// Where the file landed, or why it did not.
using SaveResult = Result<std::filesystem::path>;

// The user's downloads folder (XDG), or ~/Downloads when none is configured.
std::filesystem::path downloadsFolder();

// Reduces a name the page suggests to a plain file name: no folders, no
// control characters, no leading dots, not empty.
std::string sanitizeFileName(std::string_view suggested);

// Writes `bytes` under the sanitised name in `folder`, never replacing an
// existing file: "name (2).ext", "name (3).ext"… The bytes go to a hidden
// temporary file that is renamed once whole; a failed write leaves nothing behind.
SaveResult saveUnique(const std::filesystem::path& folder, std::string_view suggestedName, std::string_view bytes);

}  // namespace tessaryn::host
