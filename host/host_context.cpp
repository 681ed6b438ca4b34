#include "host_context.h"

#include <cstdio>
#include <stdexcept>

#include "page_scripts.h"
#include "project_layout.h"
#include "snapshot_keeper.h"

namespace tessaryn::host {

std::string openingNotice(const store::Opening& opening, const std::filesystem::path& path) {
  using Kind = store::Opening::Kind;
  switch (opening.kind) {
    case Kind::opened: return {};
    case Kind::setAside:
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

namespace {

// Projects stored whole by an earlier version become their cards, once, after
// a snapshot holds the workspace as it was. Without that snapshot nothing is
// converted: the page reads the older layout as it did.
void convertOldProjects(store::KvStore& db) {
  if (db.readOnly() || !store::hasOldProjects(db)) return;
  backups::SnapshotKeeper keeper(db.path());
  keeper.load();
  auto taken = keeper.take("conversion");
  if (taken.kind != backups::TakeResult::Kind::Kept) return;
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
  if (auto notice = openingNotice(opening, path); !notice.empty()) context.notices.push_back(notice);
  using Kind = store::Opening::Kind;
  if (opening.kind == Kind::locked)
    context.refusal = "la base de l'atelier est tenue par un autre programme";
  else if (opening.kind == Kind::readOnly)
    context.refusal = "l'atelier est ouvert en lecture seule (" + opening.reason + ")";
  else if (!context.db)
    context.refusal = opening.reason;
  if (context.db) convertOldProjects(*context.db);
  context.storeScript = storeHandoverScript(context.db.get(), context.notices);
  return context;
}

}  // namespace tessaryn::host
