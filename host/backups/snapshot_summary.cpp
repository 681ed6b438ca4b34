/*
 * Reads a snapshot's whole map of keys to stored texts and derives its fingerprint, its list of
 * projects and one project's cards. Nothing is kept between calls, so each result depends on the
 * map passed in. Listing a project and reading its cards both try the current layout first and
 * turn to the older single value only when that yields nothing, so the two must keep the same
 * order.
 */
#include "snapshot_summary.h"

#include <glib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "page_keys.h"
#include "project_layout.h"

namespace tessaryn::backups {
namespace {

using nlohmann::json;

// The entry the page uses while no index has been stored.
constexpr const char* kDefaultName = "Nouveau projet";
constexpr const char* kDefaultFile = "nouveau-projet.js";

// A missing key and malformed JSON both give nothing, since parsing is told not to throw. A stored
// "null" still parses, so callers check the type themselves.
std::optional<json> parsed(const std::map<std::string, std::string>& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  json j = json::parse(it->second, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::string text(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The lookup holds a reference to `values`, so it must not outlive the map.
store::Lookup lookupIn(const std::map<std::string, std::string>& values) {
  return [&values](const std::string& key) -> std::optional<std::string> {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// Fills cards and words (the counts the page stored with each card); false
// when nothing usable is stored for the project.
bool measure(const std::map<std::string, std::string>& values, ProjectSummary& project) {
  if (auto measured = store::measureProject(lookupIn(values), project.file)) {
    // A project found in the current layout with zero cards ends here; the older value is not
    // consulted.
    if (measured->cards == 0) return false;
    project.cards = measured->cards;
    project.words = measured->words;
    return true;
  }
  // A snapshot taken before the conversion holds the project whole; its
  // words were never counted by the page.
  auto old = parsed(values, keys::oldProjectKey(project.file));
  if (!old || !old->is_array() || old->empty()) return false;
  project.cards = old->size();
  return true;
}

}  // namespace

// The older value is returned as stored, without being parsed, so it may not be valid JSON.
std::optional<std::string> projectJson(const std::map<std::string, std::string>& values, const std::string& file) {
  if (auto cards = store::assembleProject(lookupIn(values), file)) return cards;
  auto old = values.find(keys::oldProjectKey(file));
  if (old == values.end()) return std::nullopt;
  return old->second;
}

// The map iterates in key order, so equal contents give equal hashes. The pair "ab", "c" feeds
// "2:ab1:c" while "a", "bc" feeds "1:a2:bc"; without lengths both would feed "abc".
std::string contentHash(const std::map<std::string, std::string>& values) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
  auto feed = [&](const std::string& s) {
    // Each text with its length first, so that no two different maps feed the same bytes.
    std::string length = std::to_string(s.size()) + ":";
    g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(length.data()), static_cast<gssize>(length.size()));
    g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(s.data()), static_cast<gssize>(s.size()));
  };
  for (const auto& [key, value] : values) {
    feed(key);
    feed(value);
  }
  // The checksum owns this string; the return copies it before the checksum is freed.
  return g_checksum_get_string(sum.get());
}

std::vector<ProjectSummary> projectsOf(const std::map<std::string, std::string>& values) {
  std::vector<ProjectSummary> out;
  std::set<std::string> named;
  auto index = parsed(values, std::string(keys::kIndex));
  std::vector<ProjectSummary> entries;
  if (index && index->is_array())
    for (const auto& entry : *index)
      if (entry.is_object() && !text(entry, "file").empty())
        entries.push_back({text(entry, "file"), text(entry, "name"), text(entry, "type")});
  // The default entry still has to pass `measure`, so an empty workspace lists no project.
  if (entries.empty()) entries.push_back({kDefaultFile, kDefaultName, ""});
  for (auto& entry : entries) {
    // Recorded before measuring: the first entry for a file wins, and one that measures as empty
    // is not tried again as an orphan below.
    if (!named.insert(entry.file).second) continue;
    if (measure(values, entry)) out.push_back(std::move(entry));
  }
  for (const std::string& prefix : {std::string(keys::kOrderPrefix), std::string(keys::kProjectPrefix)}) {
    // Sorted keys put those sharing a prefix side by side, so the scan stops at the first that
    // differs.
    for (auto it = values.lower_bound(prefix); it != values.end(); ++it) {
      if (!std::string_view(it->first).starts_with(prefix)) break;
      ProjectSummary orphan{it->first.substr(prefix.size()), "", "", 0, 0, false};
      if (!named.insert(orphan.file).second) continue;
      orphan.name = orphan.file;
      if (measure(values, orphan)) out.push_back(std::move(orphan));
    }
  }
  return out;
}

}  // namespace tessaryn::backups
