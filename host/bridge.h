// The host's side of the page bridge: named operations with one reply each.
// Nothing here knows how messages travel; the web-view backend does.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sources.h"
#include "store_writer.h"

namespace tessaryn::host {

// A request from the page: a JSON object whose "op" names the operation.
using Request = nlohmann::json;
// Receives the reply as JSON text; called on the main loop.
using Reply = std::function<void(std::string)>;

struct BridgeServices {
  std::function<std::filesystem::path()> downloadsFolder;
  std::function<Status(const std::string& url)> openUrl;
  std::string sourcesHost = kDefaultSourcesHost;
  FetchSource fetchSource = {};
};

class Bridge {
 public:
  Bridge(StoreWriter& writer, BridgeServices services) : writer_(writer), services_(std::move(services)) {}
  // One message as the page sent it: JSON text.
  void handleMessage(std::string_view text, Reply reply);
  void handle(const Request& request, Reply reply);
  // Operations whose name starts with `prefix` go to a module of their own.
  using Ops = std::function<void(const Request&, Reply)>;
  void addOps(std::string prefix, Ops ops) { more_.emplace_back(std::move(prefix), std::move(ops)); }

 private:
  void storeChange(const Request& request, bool remove, Reply reply);
  void storeSplice(const Request& request, Reply reply);
  void storeRead(const Request& request, Reply reply);
  void saveDownload(const Request& request, Reply reply);
  void openUrl(const Request& request, Reply reply);
  void writeBook(const Request& request, Reply reply);
  void readManuscript(const Request& request, Reply reply);
  void getSource(const Request& request, Reply reply);

  StoreWriter& writer_;
  BridgeServices services_;
  std::vector<std::pair<std::string, Ops>> more_;
};

// {"ok":false,"error":{"code":…,"detail":…}}: escaping is the JSON writer's, never hand-made.
std::string errorReply(const Error& error);
inline std::string errorReply(ErrorCode code, std::string detail = {}) {
  return errorReply(Error{code, std::move(detail)});
}

}  // namespace tessaryn::host
