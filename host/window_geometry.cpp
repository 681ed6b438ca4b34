/*
 * Keeps the main window's size, position and maximized state in a GLib key file and adapts them to
 * the current screens. Loading rejects a file without a usable size but tolerates a missing
 * position or maximized flag. fitToScreens works on plain values and touches no file, so it can be
 * applied to whatever loading returned.
 */
#include "window_geometry.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace tessaryn::host {
namespace {

constexpr const char* kGroup = "window";
constexpr int kLargest = 1 << 15;

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

// GLib returns 0 for a missing or malformed key, and 0 is also a valid coordinate, so the error
// decides and not the value.
std::optional<int> readInt(GKeyFile* file, const char* key) {
  GError* error = nullptr;
  int value = g_key_file_get_integer(file, kGroup, key, &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  return value;
}

// Length of the overlap of [a, a + la) and [b, b + lb).
int overlap(int a, int la, int b, int lb) { return std::max(0, std::min(a + la, b + lb) - std::max(a, b)); }

}  // namespace

std::filesystem::path windowStateFile() {
  return std::filesystem::path(g_get_user_config_dir()) / "tessaryn" / "window.ini";
}

std::optional<WindowGeometry> loadWindowGeometry(const std::filesystem::path& path) {
  KeyFile file(g_key_file_new(), g_key_file_free);
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
  auto width = readInt(file.get(), "width"), height = readInt(file.get(), "height");
  if (!width || !height || *width <= 0 || *height <= 0 || *width > kLargest || *height > kLargest) return std::nullopt;
  WindowGeometry geometry{*width, *height, readInt(file.get(), "x"), readInt(file.get(), "y"), false};
  // Half a position is useless: with only x stored, both are dropped and the size is kept.
  if (!geometry.x || !geometry.y) geometry.x = geometry.y = std::nullopt;
  // A missing or malformed flag reads as false, so it does not spoil the rest of the geometry.
  geometry.maximized = g_key_file_get_boolean(file.get(), kGroup, "maximized", nullptr);
  return geometry;
}

bool saveWindowGeometry(const std::filesystem::path& path, const WindowGeometry& geometry) {
  KeyFile file(g_key_file_new(), g_key_file_free);
  g_key_file_set_integer(file.get(), kGroup, "width", geometry.width);
  g_key_file_set_integer(file.get(), kGroup, "height", geometry.height);
  if (geometry.x && geometry.y) {
    g_key_file_set_integer(file.get(), kGroup, "x", *geometry.x);
    g_key_file_set_integer(file.get(), kGroup, "y", *geometry.y);
  }
  g_key_file_set_boolean(file.get(), kGroup, "maximized", geometry.maximized);
  // The mode applies only to folders created here; one that already exists counts as success.
  if (g_mkdir_with_parents(path.parent_path().c_str(), 0700) != 0) return false;
  return g_key_file_save_to_file(file.get(), path.c_str(), nullptr);
}

WindowGeometry fitToScreens(WindowGeometry geometry, const std::vector<Rect>& workAreas, int minWidth,
                            int minHeight) {
  int maxWidth = 0, maxHeight = 0;
  for (const Rect& area : workAreas) {
    maxWidth = std::max(maxWidth, area.width);
    maxHeight = std::max(maxHeight, area.height);
  }
  // With no work areas, or only empty ones, the load limit stands in so that the size is not
  // squeezed to the minimum.
  if (maxWidth == 0) maxWidth = kLargest;
  if (maxHeight == 0) maxHeight = kLargest;
  // std::clamp requires its lower bound not to exceed the upper, so the minimum wins on a small
  // screen: a minimum of 800 on a 640-wide area gives 800. The size must be settled before the
  // overlap test below uses it.
  geometry.width = std::clamp(geometry.width, minWidth, std::max(minWidth, maxWidth));
  geometry.height = std::clamp(geometry.height, minHeight, std::max(minHeight, maxHeight));
  if (geometry.x && geometry.y) {
    // The top strip (where the title bar is) must show enough to grab.
    constexpr int kGrip = 40;
    // On a single 1920-wide area at x = 0, a 1000-wide window at x = 1900 shows 20 columns and
    // loses its position; at 1880 it shows 40 and may stay. Each area is tested alone, so slivers
    // on two screens do not add up.
    bool reachable = false;
    for (const Rect& area : workAreas)
      reachable = reachable || (overlap(*geometry.x, geometry.width, area.x, area.width) >= kGrip &&
                                overlap(*geometry.y, kGrip, area.y, area.height) > 0);
    if (!reachable) geometry.x = geometry.y = std::nullopt;
  }
  return geometry;
}

}  // namespace tessaryn::host
