// What a snapshot holds, as the restore dialog lists it: a fingerprint of
// every value, and the projects with their names and word counts.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaryn::backups {

struct ProjectSummary {
  std::string file;  // the project's storage identity
  std::string name;
  std::string type;
  std::size_t cards = 0;
  std::size_t words = 0;
  bool indexed = true;  // false: cards stored under a file no index entry names
};

// SHA-256 of every key and value: equal for two workspaces holding the same values.
std::string contentHash(const std::map<std::string, std::string>& values);

// The projects whose cards are stored, in index order, then any stored card
// list that no index entry names. Values that do not parse count as missing.
std::vector<ProjectSummary> projectsOf(const std::map<std::string, std::string>& values);

// A project's cards with their versions, as a project file holds them;
// nothing when the values hold no such project.
std::optional<std::string> projectJson(const std::map<std::string, std::string>& values, const std::string& file);

}  // namespace tessaryn::backups
