#include "host_context.h"

#include <stdexcept>

#include "bridge_message.h"
#include "page_scripts.h"

namespace tessaryn::host {

std::optional<Error> openingNotice(const store::Opening& opening, const std::filesystem::path& path) {
  using Kind = store::Opening::Kind;
  switch (opening.kind) {
    case Kind::opened: return std::nullopt;
    case Kind::setAside: return Error{ErrorCode::openedAside, opening.aside->string()}.because(opening.reason);
    case Kind::readOnly: return Error{ErrorCode::openedReadOnly}.because(opening.reason);
    case Kind::locked: return Error{ErrorCode::openedLocked, path.string()}.because(opening.reason);
    case Kind::failed: return Error{ErrorCode::openFailed, path.string()}.because(opening.reason);
  }
  return std::nullopt;
}

HostContext buildContext() {
  HostContext context;
  if (!context.assets.resolveKey("/") || context.assets.lookup("/").status != 200)
    throw std::runtime_error("le document de l'interface est absent ou illisible");

  auto path = store::defaultPath();
  store::Opening opening;
  context.db = store::KvStore::open(path, opening);
  if (auto notice = openingNotice(opening, path)) context.notices.push_back(replyText(errorJson(*notice)));
  using Kind = store::Opening::Kind;
  if (opening.kind == Kind::readOnly)
    context.refusal = Error{ErrorCode::readOnlyWorkspace}.because(opening.reason);
  else if (!context.db)
    context.refusal = opening.reason;
  context.storeScript = storeHandoverScript(context.db.get(), context.notices);
  return context;
}

}  // namespace tessaryn::host
