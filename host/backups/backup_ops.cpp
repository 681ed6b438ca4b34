/*
 * Translates the page's snapshot requests into calls on the backup service and its results into
 * JSON replies. The operation name picks the branch, and arguments are checked before anything is
 * queued. The reply is moved into the completion, which the service runs later through its `post`
 * option, or at once when a listing is already loaded. Errors go out through the bridge's common
 * error reply.
 */
#include "backup_ops.h"

#include <nlohmann/json.hpp>

#include "bridge_message.h"
#include "snapshot_name.h"

namespace tessaryn::backups {
namespace {

using nlohmann::json;

std::string dump(const json& j) { return host::replyText(j); }

// A text field of the request, or nothing when absent or not text.
const std::string* field(const host::Request& request, const char* name) {
  // The pointer leads into `request` itself, so it is good only while the request lives and is
  // unchanged.
  auto it = request.find(name);
  return it == request.end() || !it->is_string() ? nullptr : it->get_ptr<const std::string*>();
}

json projectJson(const ProjectSummary& p) {
  return {{"file", p.file}, {"name", p.name}, {"type", p.type}, {"cards", p.cards}, {"words", p.words},
          {"indexed", p.indexed}};
}

json snapshotJson(const Snapshot& s) {
  json projects = json::array();
  for (const auto& p : s.projects) projects.push_back(projectJson(p));
  return {{"id", s.id},       {"at", millisSinceEpoch(s.at)}, {"reason", s.reason}, {"bytes", s.bytes},
          {"damaged", s.damaged}, {"projects", std::move(projects)}};
}

// A reason is a short word of the page's own; anything else is a plain request.
std::string reasonOf(const host::Request& request) {
  const std::string* reason = field(request, "reason");
  // The caller can't tell a replaced reason from a missing one: "Suppression" has a capital and is
  // recorded as "demande", while "suppression-projet" passes.
  if (!reason || reason->empty() || reason->size() > 40) return "demande";
  for (char c : *reason)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return "demande";
  return *reason;
}

}  // namespace

void handleBackupOp(BackupService& service, const host::Request& request, host::Reply reply) {
  // A request that is not an object is answered like one with no "op", before any lookup by name.
  const std::string* op = request.is_object() ? field(request, "op") : nullptr;
  if (!op) return reply(host::errorReply(ErrorCode::missingOperation));
  if (*op == "backup.list") {
    // May answer before returning, from the last published listing; until the folder has been
    // read, the request waits in the service's queue.
    return service.list([reply = std::move(reply)](const std::vector<Snapshot>& snapshots) {
      json list = json::array();
      for (const auto& s : snapshots) list.push_back(snapshotJson(s));
      reply(dump({{"ok", true}, {"snapshots", std::move(list)}}));
    });
  }
  if (*op == "backup.take") {
    return service.take(reasonOf(request), [reply = std::move(reply)](const TakeResult& result) {
      if (result) return reply(dump({{"ok", true}, {"snapshot", snapshotJson(result.value())}}));
      // A failure that carries no code of its own is reported as `snapshotFailed`, so the page
      // does not receive `notSet`.
      reply(host::errorReply(result.error().code == ErrorCode::notSet ? Error{ErrorCode::snapshotFailed} : result.error()));
    });
  }
  if (*op == "backup.project") {
    const std::string* id = field(request, "id");
    const std::string* file = field(request, "file");
    // An id that `timeOfId` can't read is refused here, without queueing work for the snapshot
    // thread.
    if (!id || !file || !timeOfId(*id)) return reply(host::errorReply(ErrorCode::snapshotUnknown));
    // The service takes both strings by value, so the queued read does not depend on the request's
    // lifetime.
    return service.readProject(*id, *file, [reply = std::move(reply)](const Result<ProjectCopy>& read) {
      if (!read) return reply(host::errorReply(read.error()));
      const ProjectCopy& copy = read.value();
      // Notes, goals and days may be absent; they then go out as null, which the page can tell
      // from an empty stored value.
      reply(dump({{"ok", true},
                  {"id", copy.snapshot.id},
                  {"at", millisSinceEpoch(copy.snapshot.at)},
                  {"file", copy.project.file},
                  {"name", copy.project.name},
                  {"type", copy.project.type},
                  {"value", copy.value},
                  {"notes", copy.notes ? json(*copy.notes) : json(nullptr)},
                  {"goals", copy.goals ? json(*copy.goals) : json(nullptr)},
                  {"days", copy.days ? json(*copy.days) : json(nullptr)}}));
    });
  }
  if (*op == "backup.notices") {
    // "wait": answered once what was asked of the service before (the start-up snapshot) is done.
    auto wait = request.find("wait");
    // The type is tested before `get`, which throws on a mismatch; "wait" sent as text counts as
    // not asked for.
    if (wait != request.end() && wait->is_boolean() && wait->get<bool>())
      return service.noticesWhenDone([reply = std::move(reply)](const std::vector<std::string>& notices) {
        reply(dump({{"ok", true}, {"notices", notices}}));
      });
    // Takes what has been gathered so far and empties the list, so a later call returns only newer
    // notices.
    return reply(dump({{"ok", true}, {"notices", service.takeNotices()}}));
  }
  reply(host::errorReply(ErrorCode::unknownOperation, *op));
}

}  // namespace tessaryn::backups
