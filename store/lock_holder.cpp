/*
 * Finds a process that has a lock on a database or one of its side files. The paths that exist
 * become device and inode ids, /proc/locks is searched for those ids, and each matching pid is
 * looked up in /proc for its program name. The first process with a readable name is the answer.
 */
#include "lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace tessaryn::store {
namespace {

// "maj:min:inode" as /proc/locks writes it.
std::string lockId(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  return buffer;
}

std::string programName(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Processes other than this one that hold a lock on one of `ids`.
std::vector<long> holders(const std::set<std::string>& ids) {
  std::vector<long> out;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;)
      if (w != "->") fields.push_back(w);
    // "1: POSIX ADVISORY WRITE 1234 fd:01:5678 0 EOF"
    if (fields.size() < 6) continue;
    long pid = std::atol(fields[4].c_str());
    // An open file description lock shows -1 as its pid, and atol gives 0 for text that is no
    // number; neither names a process.
    if (pid <= 0 || pid == ::getpid() || !ids.count(fields[5])) continue;
    out.push_back(pid);
  }
  return out;
}

}  // namespace

std::string lockHolder(const std::filesystem::path& database) {
  std::set<std::string> ids;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    auto path = database;
    path += suffix;
    // A side file that does not exist gives an empty id and is left out.
    if (auto id = lockId(path); !id.empty()) ids.insert(id);
  }
  for (long pid : holders(ids)) {
    auto name = programName(pid);
    if (!name.empty()) return name + " " + std::to_string(pid);
  }
  return {};
}

}  // namespace tessaryn::store
