// The sources search: the page asks for one of the encyclopedia's two JSON
// answers, and the host fetches it from the one host its settings name.
// The page never reaches the network itself.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "error_code.h"

namespace tessaryn::host {

inline constexpr const char* kDefaultSourcesHost = "https://fr.wikipedia.org";

// The encyclopedia's address, from the [sources] group of
// <user config folder>/tessaryn/settings.ini (key "host"); the French
// edition when the file or the key is missing or not an http(s) address.
std::string sourcesHost(const std::filesystem::path& settingsFile);
std::filesystem::path settingsPath();

// The full address for a path the page asked for, or nothing when the path
// is not the search or the summary path with plain URL characters after it.
std::optional<std::string> sourcesUrl(const std::string& host, const std::string& path);

// The answer's text, or why there is none.
using SourceAnswer = Result<std::string>;
using FetchSource = std::function<void(const std::string& url, std::function<void(SourceAnswer)> done)>;

// Fetches with libsoup without blocking the main loop; `done` runs on it.
class SourcesClient {
 public:
  SourcesClient();
  ~SourcesClient();
  SourcesClient(const SourcesClient&) = delete;
  SourcesClient& operator=(const SourcesClient&) = delete;
  void fetch(const std::string& url, std::function<void(SourceAnswer)> done);

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace tessaryn::host
