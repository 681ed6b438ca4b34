/*
 * Checks how an argument list is sorted into flags and unknown arguments. GTK's own options are
 * accepted without being reported, along with the value that follows them, while stray file names
 * and unrecognised options are returned as unknown. Names must match whole, so "--displayed" does
 * not pass for "--display".
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tessaryn::host::parseCommandLine;

TEST(CommandLine, SortsOurOptionsGtksAndTheUnknown) {
  struct Case {
    std::vector<std::string> args;
    bool help, version, automation;
    std::vector<std::string> unknown;
  };
  const std::vector<Case> cases = {
      {{}, false, false, false, {}},
      {{"--help"}, true, false, false, {}},
      {{"-h", "-V"}, true, true, false, {}},
      {{"--automation", "--automation"}, false, false, true, {}},
      {{"--display", ":3", "--help"}, true, false, false, {}},  // ":3" is the display, not a file
      {{"--display=:3", "--class=x", "--gtk-module", "m", "--sync"}, false, false, false, {}},
      {{"--frobnicate"}, false, false, false, {"--frobnicate"}},
      {{"roman.docx", "--version"}, false, true, false, {"roman.docx"}},
      {{"--displayed"}, false, false, false, {"--displayed"}},
  };
  for (const auto& c : cases) {
    const auto line = parseCommandLine(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(line.help, c.help) << what;
    EXPECT_EQ(line.version, c.version) << what;
    EXPECT_EQ(line.automation, c.automation) << what;
    EXPECT_EQ(line.unknown, c.unknown) << what;
  }
}
