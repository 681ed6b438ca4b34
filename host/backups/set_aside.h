// What is found damaged is moved aside, into "sauvegardes/endommagees/",
// never deleted: the author may still want to look at it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessaryn::backups {

// Renames `from` into the folder `aside` (made when missing) as `name`, or
// "base-2.ext", "base-3.ext"… when that is taken; where it went, or nothing
// when it could not be moved (it is then left where it was).
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& from, const std::filesystem::path& aside,
                                               const std::string& name);

}  // namespace tessaryn::backups
