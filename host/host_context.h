// What start-up builds before the window opens.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asset_store.h"
#include "kv_store.h"

namespace tessaryn::host {

struct HostContext {
  AssetStore assets = AssetStore::embedded();
  std::unique_ptr<store::KvStore> db;  // null when the workspace could not be opened
  Error refusal;                       // why every write is refused, when none can land
  std::vector<std::string> notices;    // told to the author once the page is up: each an error's JSON
  std::string storeScript;             // the page's copy of the store, built once at start
};

// Builds the context: checks the embedded document, opens the workspace.
// Throws when the program cannot run at all.
HostContext buildContext();

// What the author is told about an opening that did not simply succeed
// (the page words it); nothing when there is nothing to tell.
std::optional<Error> openingNotice(const store::Opening& opening, const std::filesystem::path& path);

}  // namespace tessaryn::host
