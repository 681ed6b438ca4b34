/*
 * Prepares start-up state in a fixed order: the embedded document is checked, the workspace
 * opened, the outcome turned into a notice and a refusal, old projects converted, and the page's
 * script built last. The script comes last because it carries both the notices and the stored
 * values as the conversion leaves them. A missing document throws, while a store that does not
 * open only leaves the database null, and the script is still built.
 */
#include "host_context.h"

#include <cstdio>
#include <stdexcept>

#include "bridge_message.h"
#include "page_scripts.h"
#include "project_layout.h"
#include "snapshot_keeper.h"

namespace tessaryn::host {

std::optional<Error> openingNotice(const store::Opening& opening, const std::filesystem::path& path) {
  using Kind = store::Opening::Kind;
  switch (opening.kind) {
    case Kind::opened: return std::nullopt;
    // This case dereferences `aside`, so an opening of this kind must carry the path.
    case Kind::setAside: return Error{ErrorCode::openedAside, opening.aside->string()}.because(opening.reason);
    case Kind::readOnly: return Error{ErrorCode::openedReadOnly}.because(opening.reason);
    case Kind::locked: return Error{ErrorCode::openedLocked, path.string()}.because(opening.reason);
    case Kind::failed: return Error{ErrorCode::openFailed, path.string()}.because(opening.reason);
  }
  // Reached only if `kind` holds a value outside the enumerators.
  return std::nullopt;
}

namespace {

// Projects stored whole by an earlier version become their cards, once, after
// a snapshot holds the workspace as it was. Without that snapshot nothing is
// converted: the page reads the older layout as it did.
void convertOldProjects(store::KvStore& db) {
  if (db.readOnly() || !store::hasOldProjects(db)) return;
  backups::SnapshotKeeper keeper(db.path());
  keeper.load();
  auto taken = keeper.take("conversion");
  if (!taken) return;
  for (const auto& file : store::migrateProjects(db))
    std::fprintf(stderr, "Tessaryn : projet « %s » laissé dans son ancienne forme\n", file.c_str());
}

}  // namespace

HostContext buildContext() {
  HostContext context;
  if (!context.assets.resolveKey("/") || context.assets.lookup("/").status != 200)
    throw std::runtime_error("le document de l'interface est absent ou illisible");

  auto path = store::defaultPath();
  store::Opening opening;
  context.db = store::KvStore::open(path, opening);
  if (auto notice = openingNotice(opening, path)) context.notices.push_back(replyText(errorJson(*notice)));
  using Kind = store::Opening::Kind;
  // Tested before the null check, so a read-only workspace gets its own refusal code whether or
  // not a store object came back.
  if (opening.kind == Kind::readOnly)
    context.refusal = Error{ErrorCode::readOnlyWorkspace}.because(opening.reason);
  else if (!context.db)
    context.refusal = opening.reason;
  if (context.db) convertOldProjects(*context.db);
  context.storeScript = storeHandoverScript(context.db.get(), context.notices);
  return context;
}

}  // namespace tessaryn::host
