// Scripts the host injects into the page before the document's own script.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kv_store.h"

namespace tessaryn::host {

// Hands links opened in a new window (target _blank, or ctrl/shift-click)
// with an http, https, mailto or tel address to the desktop's default handler.
const char* linkOpenerScript();

// Gives the page its synchronous copy of the workspace store (the values in
// `window.__tessarynStore`, the keys it reads later in `__tessarynLater`)
// and any notice about the store that the author must read.
std::string storeSnapshotScript(const std::map<std::string, std::string>& values,
                                const std::vector<std::string>& notices, const std::vector<std::string>& later = {});

// The same, read from the store: every small value, the index and the
// current project at once; other long values are left for the page to read
// after start. `db` may be null (nothing opened).
std::string storeHandoverScript(const store::KvStore* db, const std::vector<std::string>& notices);

}  // namespace tessaryn::host
