/*
 * Moves whole files into memory and written data onto the disk; an empty file reads as an empty
 * string, not as a failure.
 */
#include "file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace tessaryn::backups {

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool flushToDisk(const std::filesystem::path& path) {
  // Read-only is enough for fsync, and a folder cannot be opened for writing.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace tessaryn::backups
