// The main window, whatever web view draws it. Only the backend file knows
// which toolkit is behind it.
#pragma once

#include <memory>

typedef struct _GtkApplication GtkApplication;

namespace tessaryn::host {

class AppServices;

struct WindowOptions {
  bool automation = false;  // let a WebDriver session control the web view
};

// What the app holds of its window.
class AppWindow {
 public:
  virtual ~AppWindow() = default;
  // Brings the window forward (another start of the app on this desktop).
  virtual void present() = 0;
};

// Opens the main window of `app` on the interface document, served and
// answered by `services`, which outlive it. Closing the window (after its
// pending writes) destroys it, which ends the app once it was the last.
// Throws std::runtime_error when the window or the web view cannot be created.
std::unique_ptr<AppWindow> openMainWindow(GtkApplication* app, AppServices& services, const WindowOptions& options);

}  // namespace tessaryn::host
