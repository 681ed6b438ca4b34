// Scripts the host injects into the page before the document's own script.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tessaryn::host {

// Hands links opened in a new window (target _blank, or ctrl/shift-click)
// with an http, https, mailto or tel address to the desktop's default handler.
const char* linkOpenerScript();

// Gives the page its synchronous copy of the workspace store, and any
// notice about the store that the author must read.
std::string storeSnapshotScript(const std::map<std::string, std::string>& values,
                                const std::vector<std::string>& notices);

}  // namespace tessaryn::host
