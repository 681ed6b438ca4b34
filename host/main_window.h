// The main window, whatever web view draws it. Only the backend file knows
// which toolkit is behind it.
#pragma once

#include "host_context.h"

typedef struct _GtkApplication GtkApplication;

namespace tessaryn::host {

struct WindowOptions {
  bool automation = false;  // let a WebDriver session control the web view
};

// Opens the main window on the interface document and runs the event loop
// until the window closes; `app` (may be null) is the registered application,
// whose later activations raise the window. Throws std::runtime_error when
// the window or the web view cannot be created.
void runMainWindow(GtkApplication* app, HostContext context, const WindowOptions& options);

}  // namespace tessaryn::host
