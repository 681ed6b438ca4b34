/*
 * Builds the store writer, the job runner and the bridge, and adds snapshots only when the store
 * opened writable. Commits then flow from the writer to the snapshot service, which waits for the
 * writer before it copies. Shutdown goes the same way: writes, then jobs, then the closing
 * snapshot.
 */
#include "app_services.h"

#include <chrono>

#include "backup_ops.h"
#include "downloads.h"
#include "url_opener.h"

namespace tessaryn::host {
namespace {

constexpr auto kFlushLimit = std::chrono::seconds(5);
constexpr auto kJobsLimit = std::chrono::seconds(2);
// One deadline for both the snapshot thread's current work and the closing copy.
constexpr auto kCloseSnapshotLimit = std::chrono::seconds(4);

}  // namespace

AppServices::AppServices(HostContext context, std::function<void(std::function<void()>)> post,
                         BackgroundJobs::Hold hold)
    : context_(std::move(context)),
      writer_(std::move(context_.db), context_.refusal, post),
      jobs_(std::move(hold)),
      bridge_(writer_, BridgeServices{downloadsFolder, openUrl, sourcesHost(settingsPath()),
                                      [this](const std::string& url, auto done) { sources_.fetch(url, std::move(done)); },
                                      [this](Job job) { jobs_.run(std::move(job)); }}) {
  // A workspace opened read-only never changes, and its folder takes no copies.
  if (const store::KvStore* db = writer_.store(); db && !db->readOnly()) {
    backups::ServiceOptions options;
    options.settle = [this] { writer_.waitIdle(kFlushLimit); };
    options.post = std::move(post);
    backups_.emplace(db->path(), std::move(options));
    // `pollInterval` stays zero, so this call is how the service learns of writes.
    writer_.onCommitted([this] { backups_->written(); });
    bridge_.addOps(backups::kOpsPrefix, [this](const Request& r, Reply reply) {
      backups::handleBackupOp(*backups_, r, std::move(reply));
    });
  }
}

AppServices::~AppServices() {
  // Members are destroyed in reverse order, `backups_` before `writer_`: a commit in between would
  // call into a destroyed service.
  writer_.onCommitted({});  // the snapshots go before the writer does
}

void AppServices::shutdown() {
  writer_.waitIdle(kFlushLimit);
  jobs_.finish(kJobsLimit);
  if (backups_) backups_->finish(kCloseSnapshotLimit);  // after the last write: the snapshot holds it
}

}  // namespace tessaryn::host
