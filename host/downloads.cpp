#include "downloads.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "errno_error.h"

namespace tessaryn::host {
namespace {

// Leaves room for the longest counter, " (9999)" at 7 bytes, under the usual 255-byte limit on a
// file name.
constexpr size_t kMaxNameBytes = 200;

// Keeps whole UTF-8 characters when shortening.
std::string truncateUtf8(std::string s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  // s[cut] is the first byte dropped. Stepping back over continuation bytes (10xxxxxx) moves the
  // cut to the start of a character, which then goes whole.
  size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  s.resize(cut);
  return s;
}

std::string withCounter(const std::string& name, int n) {
  if (n == 1) return name;
  // The counter goes before the last dot: "plan.json" becomes "plan (2).json", and "a.tar.gz"
  // becomes "a.tar (2).gz".
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + " (" + std::to_string(n) + ")";
  return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

}  // namespace

std::filesystem::path downloadsFolder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir && *dir) return dir;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

std::string sanitizeFileName(std::string_view suggested) {
  std::unique_ptr<gchar, decltype(&g_free)> valid(
      g_utf8_make_valid(suggested.data(), static_cast<gssize>(suggested.size())), g_free);
  std::string in = valid ? valid.get() : "";
  // Only the last path component counts.
  auto slash = in.find_last_of("/\\");
  if (slash != std::string::npos) in = in.substr(slash + 1);
  std::string out;
  for (unsigned char c : in) {
    if (c < 0x20 || c == 0x7F) continue;
    out.push_back(static_cast<char>(c));
  }
  // A name made only of dots and spaces, such as "..", ends up empty and takes the fallback below.
  size_t start = out.find_first_not_of(". ");
  out = start == std::string::npos ? "" : out.substr(start);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.empty()) out = "fichier";
  if (out.size() > kMaxNameBytes) {
    auto dot = out.rfind('.');
    // A short extension, at most 10 bytes with its dot, survives the cut: a 300-byte name ending
    // in ".json" keeps up to 195 bytes before it.
    std::string ext = (dot != std::string::npos && out.size() - dot <= 10) ? out.substr(dot) : "";
    out = truncateUtf8(out.substr(0, out.size() - ext.size()), kMaxNameBytes - ext.size()) + ext;
  }
  return out;
}

namespace {

// Writes all of `bytes` to `fd` and flushes it to the disk; 0 or an errno.
int writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(w);
  }
  return ::fsync(fd) != 0 ? errno : 0;
}

// Gives the finished file its name only if nobody has it: 0, EEXIST or an errno.
int publish(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link is just as exclusive.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

SaveResult saveUnique(const std::filesystem::path& folder, std::string_view suggestedName, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string name = sanitizeFileName(suggestedName);
  // The whole file is written under a hidden name first, so the author never
  // finds half a book under the real one, whatever happens while it is written.
  std::string pending = (folder / ".tessaryn-XXXXXX.part").string();
  int fd = ::mkostemps(pending.data(), 5, O_CLOEXEC);
  if (fd < 0) return Error{ErrorCode::cannotWriteFolder, folder.string()}.because(errnoError(errno));
  int writeErrno = writeAll(fd, bytes);
  if (::close(fd) != 0 && !writeErrno) writeErrno = errno;
  ::fchmodat(AT_FDCWD, pending.c_str(), 0644, 0);
  if (writeErrno) {
    std::filesystem::remove(pending, ec);
    return Error{ErrorCode::cannotWriteFile, (folder / name).string()}.because(errnoError(writeErrno));
  }
  for (int n = 1; n < 10000; ++n) {
    auto candidate = folder / withCounter(name, n);
    const int err = publish(pending, candidate);
    if (err == EEXIST) continue;
    if (err) {
      std::filesystem::remove(pending, ec);
      return Error{ErrorCode::cannotWriteFile, candidate.string()}.because(errnoError(err));
    }
    return candidate;
  }
  std::filesystem::remove(pending, ec);
  return Error{ErrorCode::tooManySameNames, folder.string()};
}

}  // namespace tessaryn::host
