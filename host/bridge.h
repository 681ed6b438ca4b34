// The host's side of the page bridge: named operations with one reply each.
// Nothing here knows how messages travel; the web-view backend does.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "background_jobs.h"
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
  // Where long work runs (books, manuscripts, saved files): inline unless
  // the app hands over its worker threads.
  RunJob runJob = [](Job job) { job([] { return false; })(); };
};

class Bridge {
 public:
  Bridge(StoreWriter& writer, BridgeServices services) : writer_(writer), services_(std::move(services)) {}
  // One message as the page sent it: JSON text. Messages are handled in the
  // order they came; a long one is read on a worker thread, and the ones
  // behind it wait for it.
  void handleMessage(std::string_view text, Reply reply);
  void handle(const Request& request, Reply reply);
  // Operations whose name starts with `prefix` go to a module of their own.
  using Ops = std::function<void(const Request&, Reply)>;
  void addOps(std::string prefix, Ops ops) { more_.emplace_back(std::move(prefix), std::move(ops)); }

 private:
  void storeChange(const Request& request, bool remove, Reply reply);
  void storeSplice(const Request& request, Reply reply);
  void storeBatch(const Request& request, Reply reply);
  void storeRead(const Request& request, Reply reply);
  void saveDownload(const Request& request, Reply reply);
  void saveArchive(const Request& request, Reply reply);
  void openUrl(const Request& request, Reply reply);
  void writeBook(const Request& request, Reply reply);
  void readManuscript(const Request& request, Reply reply);
  void getSource(const Request& request, Reply reply);
  // Runs `work` (which returns the reply's text) as a job, replying on the main loop.
  void offMainLoop(Reply reply, std::function<std::string()> work);

  // A message waiting its turn, its text read or being read.
  struct Arrival {
    Reply reply;
    bool read = false;
    std::optional<Request> request;  // nothing when the text was not a JSON object
  };
  void handleRead(std::optional<Request> request, Reply reply);
  void handleArrivals();

  StoreWriter& writer_;
  BridgeServices services_;
  std::vector<std::pair<std::string, Ops>> more_;
  std::deque<std::shared_ptr<Arrival>> arrivals_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // a late read finds the bridge gone
};

// {"ok":false,"error":{"code":…,"detail":…}}: escaping is the JSON writer's, never hand-made.
std::string errorReply(const Error& error);
inline std::string errorReply(ErrorCode code, std::string detail = {}) {
  return errorReply(Error{code, std::move(detail)});
}

}  // namespace tessaryn::host
