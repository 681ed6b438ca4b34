// Whole-file reading and flushing for the snapshots folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessaryn::backups {

// The file's bytes, or nothing when it cannot be read whole.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Asks the disk to keep what was written to `path` (a file or a folder's entries).
bool flushToDisk(const std::filesystem::path& path);

}  // namespace tessaryn::backups
