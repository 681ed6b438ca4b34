// A project as the workspace stores it: the order of its card ids, each card
// without its versions (with the word count the page wrote), and each card's
// versions, under the keys of page_keys.h. Read here to assemble the
// project's JSON for export and restore, to measure it for the snapshots'
// listing, and to convert the older one-value-per-project layout.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kv_store.h"

namespace tessaryn::store {

// Reads one stored value, nothing when the key is absent.
using Lookup = std::function<std::optional<std::string>(const std::string&)>;

// The project's cards as the exchange format writes them (a JSON list, each
// card with its versions); nothing when no order is stored for `file`.
std::optional<std::string> assembleProject(const Lookup& get, std::string_view file);

struct ProjectMeasure {
  std::size_t cards = 0;
  std::size_t words = 0;  // the page's counts stored with the cards
};
// Nothing when no order is stored for `file`.
std::optional<ProjectMeasure> measureProject(const Lookup& get, std::string_view file);

// The writes that store an older project value (a JSON list of cards) as its
// cards, and that list as it will read back (ids made unique and textual);
// nothing when the value is not a list.
struct Layout {
  std::vector<Op> ops;
  std::string expected;  // what assembleProject gives once `ops` are committed
};
std::optional<Layout> layoutOf(std::string_view file, std::string_view value);

// Converts every project stored in the older layout, one transaction per
// project; an old value is removed only once its cards are committed and
// read back equal. `step`, when given, is told each step as it is reached
// ("written", "checked", "removed": a test ends the process there).
// Returns the files that could not be converted (left as they were).
std::vector<std::string> migrateProjects(KvStore& db, const std::function<void(const char*)>& step = {});

// Notes that `files` were stored without the page's word counts (the page
// counts them after its first frame): the op that records it.
Op uncountedOp(const KvStore& db, const std::vector<std::string>& files);

// True when the workspace still holds a project in the older layout.
bool hasOldProjects(const KvStore& db);

}  // namespace tessaryn::store
