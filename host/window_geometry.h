// The main window's size and place, remembered between runs in the user's
// configuration folder (never in the workspace).
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace tessaryn::host {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct WindowGeometry {
  int width = 0, height = 0;  // inner size
  std::optional<int> x, y;    // where it was; none: centred
  bool maximized = false;
};

// <user config folder>/tessaryn/window.ini
std::filesystem::path windowStateFile();

// Nothing when the file is missing or unreadable.
std::optional<WindowGeometry> loadWindowGeometry(const std::filesystem::path& file);
bool saveWindowGeometry(const std::filesystem::path& file, const WindowGeometry& geometry);

// Fits a remembered geometry to the screens there are now: no smaller than
// the minimum, no larger than the largest work area, and centred again when
// its top edge is no longer on any screen (a monitor unplugged since).
WindowGeometry fitToScreens(WindowGeometry geometry, const std::vector<Rect>& workAreas, int minWidth,
                            int minHeight);

}  // namespace tessaryn::host
