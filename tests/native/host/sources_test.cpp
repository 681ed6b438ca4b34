// The sources search reaches only its configured host, on its two paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "sources.h"

namespace tessaryn::host {
namespace {

// An accepted path is appended to the host unchanged. The title must be a single non-empty
// segment: "AC%2FDC" passes because its slash is encoded, while a raw slash, a space, "#" or "@"
// is refused.
TEST(SourcesUrl, OnlyTheSearchAndSummaryPathsWithPlainCharacters) {
  const std::string host = "https://fr.wikipedia.org";
  struct Case {
    std::string path;
    bool allowed;
  };
  const Case cases[] = {
      {"/w/api.php?action=query&list=search&srsearch=Victor%20Hugo&srlimit=6&format=json&origin=*", true},
      {"/api/rest_v1/page/summary/L'%C3%89tranger", true},
      {"/api/rest_v1/page/summary/AC%2FDC", true},
      {"/api/rest_v1/page/summary/", false},          // no title
      {"/api/rest_v1/page/summary/a/../../x", false},  // a raw slash walks elsewhere
      {"/api/rest_v1/page/summary/a b", false},
      {"/w/api.php?x=1#frag", false},
      {"/w/api.php?x=@evil.example", false},
      {"//evil.example/w/api.php?", false},
      {"/wiki/Paris", false},
      {"", false},
      {"http://evil.example/api/rest_v1/page/summary/x", false},
  };
  for (const auto& c : cases) {
    auto url = sourcesUrl(host, c.path);
    EXPECT_EQ(url.has_value(), c.allowed) << c.path;
    // EXPECT_EQ does not stop the test, so the optional is checked before it is read.
    if (url) {
      EXPECT_EQ(*url, host + c.path);
    }
  }
}

// Plain http is accepted as well as https, and a trailing slash is dropped. Another scheme, a user
// name, a path, the wrong section or an unreadable file all give the default host.
TEST(SourcesHost, ReadFromTheSettingsWithTheFrenchEditionAsDefault) {
  auto dir = std::filesystem::temp_directory_path() / ("tessaryn-sources-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "settings.ini";
  struct Case {
    // Null means that no file is written, which is not the same as an empty one.
    const char* content;
    const char* host;
  };
  const Case cases[] = {
      {nullptr, kDefaultSourcesHost},
      {"[sources]\nhost=http://127.0.0.1:8123/\n", "http://127.0.0.1:8123"},
      {"[sources]\nhost=https://fr.wikipedia.org\n", "https://fr.wikipedia.org"},
      {"[sources]\nhost=ftp://example.org\n", kDefaultSourcesHost},
      {"[sources]\nhost=https://user@example.org\n", kDefaultSourcesHost},
      {"[sources]\nhost=https://example.org/path\n", kDefaultSourcesHost},
      {"[other]\nhost=https://example.org\n", kDefaultSourcesHost},
      {"not an ini file [", kDefaultSourcesHost},
  };
  for (const auto& c : cases) {
    // Clears the previous case's file, so a case without content really finds none.
    std::filesystem::remove(file);
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // sourcesHost reads it.
    if (c.content) std::ofstream(file) << c.content;
    EXPECT_EQ(sourcesHost(file), c.host) << (c.content ? c.content : "(no file)");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessaryn::host
