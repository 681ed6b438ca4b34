/*
 * Writes window geometry to a real file and reads it back, then fits saved geometries to different
 * sets of screens. The position is optional while the size is not: a missing x and y leaves the
 * placement open, and fitting uses this when the old place can no longer be used.
 */
#include "window_geometry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using tessaryn::host::fitToScreens;
using tessaryn::host::loadWindowGeometry;
using tessaryn::host::Rect;
using tessaryn::host::saveWindowGeometry;
using tessaryn::host::WindowGeometry;

TEST(WindowGeometry, KeptAndReadBackOrNothingFromADamagedFile) {
  // mkdtemp fills in the X's in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/tessaryn-geometry-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  // The "tessaryn" folder does not exist yet, so saving has to create it.
  const auto file = dir / "tessaryn" / "window.ini";
  EXPECT_FALSE(loadWindowGeometry(file));
  ASSERT_TRUE(saveWindowGeometry(file, {1100, 760, 70, -20, true}));
  auto back = loadWindowGeometry(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 1100);
  EXPECT_EQ(back->height, 760);
  EXPECT_EQ(back->x, 70);
  EXPECT_EQ(back->y, -20);
  EXPECT_TRUE(back->maximized);
  ASSERT_TRUE(saveWindowGeometry(file, {1000, 700, std::nullopt, std::nullopt, false}));
  EXPECT_FALSE(loadWindowGeometry(file)->x);
  // A zero, non-numeric or absurdly large width rejects the whole file, not just that entry.
  for (const char* text : {"", "\x01\xFF garbage", "[window]\nwidth=0\nheight=700\n", "[window]\nwidth=abc\n",
                           "[window]\nwidth=99999999\nheight=700\n"}) {
    std::ofstream(file) << text;
    EXPECT_FALSE(loadWindowGeometry(file)) << text;
  }
  std::filesystem::remove_all(dir);
}

TEST(WindowGeometry, FittedToTheScreensThereAreNow) {
  // Each screen is x, y, width and height; the second begins where the first ends, at x 1920.
  const std::vector<Rect> twoScreens = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
  const struct {
    const char* what;
    WindowGeometry saved;
    std::vector<Rect> screens;
    WindowGeometry fitted;
  } cases[] = {
      {"as it was", {1100, 760, 70, 45}, twoScreens, {1100, 760, 70, 45}},
      {"on the second screen", {1000, 700, 2000, 100}, twoScreens, {1000, 700, 2000, 100}},
      {"second screen unplugged: centred", {1000, 700, 2000, 100}, {{0, 0, 1920, 1050}}, {1000, 700, {}, {}}},
      {"title bar above every screen", {1000, 700, 100, -500}, twoScreens, {1000, 700, {}, {}}},
      {"barely visible at the left edge", {1000, 700, -990, 100}, twoScreens, {1000, 700, {}, {}}},
      {"smaller than the least size", {400, 300, 10, 10}, twoScreens, {960, 640, 10, 10}},
      {"larger than any screen", {5000, 3000, 0, 0}, twoScreens, {1920, 1050, 0, 0}},
      {"no screen known", {1100, 760, 70, 45}, {}, {1100, 760, {}, {}}},
  };
  // At x -990 a window 1000 wide shows only 10 pixels, so its position is dropped. 400 by 300
  // grows to the least size, and 5000 by 3000 shrinks to the first screen's 1920 by 1050.
  for (const auto& c : cases) {
    auto fitted = fitToScreens(c.saved, c.screens, 960, 640);
    EXPECT_EQ(fitted.width, c.fitted.width) << c.what;
    EXPECT_EQ(fitted.height, c.fitted.height) << c.what;
    EXPECT_EQ(fitted.x, c.fitted.x) << c.what;
    EXPECT_EQ(fitted.y, c.fitted.y) << c.what;
  }
}
