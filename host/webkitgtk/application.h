// The app's life as GTK runs it: `startup` builds the services (store,
// snapshots, host context), `activate` shows the window or raises it,
// `shutdown` stops the services in order once the window is gone.
#pragma once

#include <functional>
#include <string>

#include "host_context.h"
#include "main_window.h"

namespace tessaryn::host {

struct Launch {
  WindowOptions window;
  // Why this copy may not open the workspace (another holds it); empty when it may.
  std::string busy;
  // The context, built meanwhile on a thread of its own; throws when the app cannot run.
  std::function<HostContext()> context;
};

// Registers the application (a second start on this desktop hands over to
// the first and returns at once), runs it, and returns the exit status.
int runApplication(const char* program, Launch launch);

}  // namespace tessaryn::host
