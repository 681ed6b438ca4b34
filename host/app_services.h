// What the app runs on, built at start-up before any window: the workspace
// store and its writer, the snapshots, the worker threads for long work,
// and the bridge the page talks to. Stopped in order when the app ends.
#pragma once

#include <functional>
#include <optional>

#include "backup_service.h"
#include "background_jobs.h"
#include "bridge.h"
#include "host_context.h"
#include "sources.h"
#include "store_writer.h"

namespace tessaryn::host {

class AppServices {
 public:
  // `post` runs a completion on the main loop, from any thread; `hold` keeps
  // the app up while long work is under way.
  AppServices(HostContext context, std::function<void(std::function<void()>)> post, BackgroundJobs::Hold hold);
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;
  ~AppServices();  // the store closes last

  HostContext& context() { return context_; }
  Bridge& bridge() { return bridge_; }

  // The page's last writes committed, long work ended (the app waited for it
  // already while its loop ran), the closing snapshot taken: each bounded.
  void shutdown();

 private:
  HostContext context_;
  StoreWriter writer_;
  SourcesClient sources_;
  BackgroundJobs jobs_;
  std::optional<backups::BackupService> backups_;  // none when the workspace did not open
  Bridge bridge_;
};

}  // namespace tessaryn::host
