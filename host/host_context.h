// What start-up builds before the window opens.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "asset_store.h"
#include "kv_store.h"

namespace tessaryn::host {

struct HostContext {
  AssetStore assets = AssetStore::embedded();
  std::unique_ptr<store::KvStore> db;  // null when the workspace could not be opened
  store::Status dbStatus;
  std::map<std::string, std::string> initialValues;
  std::vector<std::string> notices;  // told to the author once the page is up
};

// Builds the context: checks the embedded document, opens the workspace.
// Throws when the program cannot run at all.
HostContext buildContext();

}  // namespace tessaryn::host
