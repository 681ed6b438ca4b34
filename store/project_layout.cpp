#include "project_layout.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <regex>
#include <set>

#include "page_keys.h"

namespace tessaryn::store {
namespace {

// Members keep the order they were written in: the assembled JSON is the
// page's own JSON.stringify of its cards.
using json = nlohmann::ordered_json;

std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::optional<json> parsedAt(const Lookup& get, const std::string& key) {
  auto text = get(key);
  if (!text) return std::nullopt;
  json j = json::parse(*text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::optional<json> orderOf(const Lookup& get, std::string_view file) {
  auto order = parsedAt(get, keys::orderKey(file));
  if (!order || !order->is_array()) return std::nullopt;
  return order;
}

// The id a card stored without one (or under another card's) is given: the
// same at every try, so a conversion that ended half-way is recognised.
std::string freeId(const std::set<std::string>& taken, std::size_t position) {
  std::string id = "c_" + std::to_string(position + 1);
  while (taken.count(id)) id += "_";
  return id;
}

std::string idOf(const json& card) {
  auto id = card.find("id");
  if (id == card.end()) return {};
  if (id->is_string()) return id->get<std::string>();
  if (id->is_number()) return dumped(*id);
  return {};
}

// The counts are written last: {…,"w":12,"n":3}, {…,"w":12} or {…,"n":3}.
const std::regex& countsAtEnd() {
  static const std::regex counts("(,?\"" + std::string(keys::kWordsMember) + "\":(\\d+))?(,?\"" +
                                 std::string(keys::kVersionCountMember) + "\":\\d+)?\\}$");
  return counts;
}

// The card's text without the counts the page stored with it (a JSON
// object's text), or nothing when it is not an object.
std::optional<std::string> ownMembers(const std::string& card) {
  if (card.size() < 2 || card.front() != '{' || card.back() != '}') return std::nullopt;
  std::smatch found;
  // Only the tail is searched: a chapter's text is never scanned.
  const size_t tail = card.size() > 64 ? card.size() - 64 : 0;
  std::string end = card.substr(tail);
  if (!std::regex_search(end, found, countsAtEnd())) return card;
  return card.substr(0, tail + found.position(0)) + "}";
}

std::size_t wordsOf(const std::string& card) {
  const size_t tail = card.size() > 64 ? card.size() - 64 : 0;
  std::string end = card.substr(tail);
  std::smatch found;
  if (!std::regex_search(end, found, countsAtEnd()) || !found[2].matched) return 0;
  return std::stoull(found[2].str());
}

}  // namespace

std::optional<std::string> assembleProject(const Lookup& get, std::string_view file) {
  auto order = orderOf(get, file);
  if (!order) return std::nullopt;
  // Put together as text: a card is never parsed, so whatever JSON the page
  // wrote (a lone surrogate's escape included) comes back byte for byte.
  std::string out = "[";
  for (const auto& id : *order) {
    std::string name = id.is_string() ? id.get<std::string>() : dumped(id);
    auto card = get(keys::cardKey(file, name));
    if (!card) continue;
    auto stored = ownMembers(*card);
    if (!stored) continue;
    if (out.size() > 1) out += ',';
    if (auto versions = get(keys::versionsKey(file, name))) {
      stored->pop_back();  // the closing brace
      if (stored->size() > 1) *stored += ',';
      *stored += "\"hist\":";
      *stored += *versions;
      *stored += '}';
    }
    out += *stored;
  }
  out += ']';
  return out;
}

std::optional<ProjectMeasure> measureProject(const Lookup& get, std::string_view file) {
  auto order = orderOf(get, file);
  if (!order) return std::nullopt;
  ProjectMeasure measure;
  for (const auto& id : *order) {
    std::string name = id.is_string() ? id.get<std::string>() : dumped(id);
    auto card = get(keys::cardKey(file, name));
    if (!card || !ownMembers(*card)) continue;
    ++measure.cards;
    measure.words += wordsOf(*card);
  }
  return measure;
}

std::optional<Layout> layoutOf(std::string_view file, std::string_view value) {
  json cards = json::parse(value, nullptr, false);
  if (cards.is_discarded() || !cards.is_array()) return std::nullopt;
  Layout layout;
  json order = json::array();
  json expected = json::array();
  std::set<std::string> taken;
  for (auto& card : cards) {
    // Whatever stands in the list becomes a card, as the page reads it.
    if (!card.is_object()) card = json::object();
    taken.insert(idOf(card));
  }
  std::set<std::string> seen;
  for (std::size_t position = 0; position < cards.size(); ++position) {
    auto& card = cards[position];
    std::string name = idOf(card);
    // Two cards under one id would share one key: the second gets its own.
    if (name.empty() || seen.count(name)) name = freeId(taken, position);
    taken.insert(name);
    seen.insert(name);
    card["id"] = name;
    order.push_back(name);
    json head = card;
    head.erase("hist");
    // How many versions it has, read without reading them.
    if (card.contains("hist") && card["hist"].is_array())
      head[std::string(keys::kVersionCountMember)] = card["hist"].size();
    layout.ops.push_back(Op::set(keys::cardKey(file, name), dumped(head)));
    if (card.contains("hist")) layout.ops.push_back(Op::set(keys::versionsKey(file, name), dumped(card["hist"])));
    // As it reads back: no counts, the versions last.
    head.erase(std::string(keys::kWordsMember));
    head.erase(std::string(keys::kVersionCountMember));
    if (card.contains("hist")) {
      json hist = card["hist"];
      head["hist"] = std::move(hist);
    }
    expected.push_back(std::move(head));
  }
  layout.ops.insert(layout.ops.begin(), Op::set(keys::orderKey(file), dumped(order)));
  layout.expected = dumped(expected);
  return layout;
}

namespace {

Op uncountedOver(const std::optional<std::string>& stored, const std::vector<std::string>& files) {
  json list = json::array();
  if (stored) {
    json before = json::parse(*stored, nullptr, false);
    if (before.is_array()) list = std::move(before);
  }
  for (const auto& file : files)
    if (std::find(list.begin(), list.end(), json(file)) == list.end()) list.push_back(file);
  return Op::set(std::string(keys::kUncounted), dumped(list));
}

}  // namespace

Op uncountedOp(const KvStore& db, const std::vector<std::string>& files) {
  return uncountedOver(db.get(std::string(keys::kUncounted)), files);
}

bool hasOldProjects(const KvStore& db) {
  for (const auto& info : db.list())
    if (std::string_view(info.key).starts_with(keys::kProjectPrefix)) return true;
  return false;
}

std::vector<std::string> migrateProjects(KvStore& db, const std::function<void(const char*)>& step) {
  std::vector<std::string> left;
  const auto tell = [&](const char* name) {
    if (step) step(name);
  };
  const Lookup get = [&](const std::string& key) { return db.get(key); };
  const auto listed = db.list();
  // Each conversion rewrites the note of projects the page is to count: a
  // note that is there but cannot be read would be rewritten short.
  bool noted = std::any_of(listed.begin(), listed.end(), [](const KeyInfo& info) { return info.key == keys::kUncounted; });
  for (const auto& info : listed) {
    if (!std::string_view(info.key).starts_with(keys::kProjectPrefix)) continue;
    const std::string file = info.key.substr(keys::kProjectPrefix.size());
    auto old = db.get(info.key);
    if (!old) {
      left.push_back(file);  // listed but unreadable: not converted, and said so
      continue;
    }
    auto layout = layoutOf(file, *old);
    if (!layout) {
      left.push_back(file);  // not a card list: kept as it is, never guessed at
      continue;
    }
    auto stored = assembleProject(get, file);
    if (!stored) {
      auto note = db.get(std::string(keys::kUncounted));
      if (noted && !note) {
        left.push_back(file);
        continue;
      }
      // Stored whole in one transaction, or not at all.
      layout->ops.push_back(uncountedOver(note, {file}));
      if (!db.apply(layout->ops)) {
        left.push_back(file);
        continue;
      }
      noted = true;
      tell("written");
      stored = assembleProject(get, file);
    }
    // Cards already there (a start that ended before the old value went)
    // must be this value's: otherwise both stay and nothing is lost.
    if (!stored || *stored != layout->expected) {
      left.push_back(file);
      continue;
    }
    tell("checked");
    if (!db.remove(info.key)) left.push_back(file);
    else tell("removed");
  }
  // A listing cut short by a failed read skips projects: whatever is still
  // stored whole is reported, never passed over as converted.
  for (const auto& info : db.list()) {
    if (!std::string_view(info.key).starts_with(keys::kProjectPrefix)) continue;
    std::string file = info.key.substr(keys::kProjectPrefix.size());
    if (std::find(left.begin(), left.end(), file) == left.end()) left.push_back(std::move(file));
  }
  return left;
}

}  // namespace tessaryn::store
