/*
 * Finds a free name in the aside folder before renaming, because a rename would silently replace a
 * file already there.
 */
#include "set_aside.h"

#include <sys/stat.h>

namespace tessaryn::backups {

namespace fs = std::filesystem;

std::optional<fs::path> moveAside(const fs::path& from, const fs::path& aside, const std::string& name) {
  std::error_code ec;
  fs::create_directories(aside, ec);
  // Splits at the first dot: "a.b.c" becomes "a-2.b.c" when taken.
  auto dot = name.find('.');
  std::string base = name.substr(0, dot), rest = dot == std::string::npos ? "" : name.substr(dot);
  auto taken = [](const fs::path& p) {
    struct stat st {};
    // lstat does not follow links, so a dangling link also counts as taken.
    return ::lstat(p.c_str(), &st) == 0;
  };
  fs::path target = aside / name;
  for (int n = 2; taken(target); ++n) target = aside / (base + "-" + std::to_string(n) + rest);
  fs::rename(from, target, ec);
  if (ec) return std::nullopt;
  return target;
}

}  // namespace tessaryn::backups
