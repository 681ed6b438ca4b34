/*
 * Prepares what the window needs before it opens: it checks the embedded document, opens the
 * workspace store and translates the outcome into a notice, a refusal and a start-up script. An
 * unusable document throws, while a store that did not open normally is recorded in the context
 * instead.
 */
#include "host_context.h"

#include <stdexcept>

#include "page_scripts.h"

namespace tessaryn::host {

std::string openingNotice(const store::Opening& opening, const std::filesystem::path& path) {
  using Kind = store::Opening::Kind;
  switch (opening.kind) {
    case Kind::opened: return {};
    case Kind::setAside:
      // aside is dereferenced here, so a setAside opening must come with it filled in.
      return "La base de l'atelier " + opening.reason + " : elle a été mise de côté sous « " +
             opening.aside->string() + " » et un atelier neuf a été ouvert.";
    case Kind::readOnly:
      return "L'atelier est ouvert en lecture seule : " + opening.reason +
             ". Ton travail est affiché, mais aucun changement ne pourra y être enregistré. Rends ce dossier "
             "accessible en écriture, puis relance Tessaryn.";
    case Kind::locked:
      return "L'atelier est occupé : " + opening.reason +
             ". Tessaryn n'a rien ouvert et n'écrira rien tant qu'il la tient. Ferme ce programme, puis relance "
             "Tessaryn.";
    case Kind::failed:
      return "L'atelier ne peut pas être ouvert (" + opening.reason + ", " + path.string() +
             "). Tes changements resteront en mémoire et ne seront pas enregistrés tant que le problème demeure.";
  }
  return {};
}

HostContext buildContext() {
  HostContext context;
  if (!context.assets.resolveKey("/") || context.assets.lookup("/").status != 200)
    throw std::runtime_error("le document de l'interface est absent ou illisible");

  auto path = store::defaultPath();
  store::Opening opening;
  context.db = store::KvStore::open(path, opening);
  if (auto notice = openingNotice(opening, path); !notice.empty()) context.notices.push_back(notice);
  using Kind = store::Opening::Kind;
  // The kind is tested before the null handle, so a locked or read-only workspace gets its own
  // wording whether or not a store came back.
  if (opening.kind == Kind::locked)
    context.refusal = "la base de l'atelier est tenue par un autre programme";
  else if (opening.kind == Kind::readOnly)
    context.refusal = "l'atelier est ouvert en lecture seule (" + opening.reason + ")";
  else if (!context.db)
    context.refusal = opening.reason;
  // Built last because it embeds the notices gathered above. A null store is accepted and gives an
  // empty list of values.
  context.storeScript = storeHandoverScript(context.db.get(), context.notices);
  return context;
}

}  // namespace tessaryn::host
