#include "host_context.h"

#include <stdexcept>

namespace tessaryn::host {

HostContext buildContext() {
  HostContext context;
  if (!context.assets.resolveKey("/") || context.assets.lookup("/").status != 200)
    throw std::runtime_error("le document de l'interface est absent ou illisible");

  auto path = store::defaultPath();
  context.db = store::KvStore::open(path, context.dbStatus);
  if (!context.db) {
    context.notices.push_back("L'atelier ne peut pas être ouvert (" + context.dbStatus.message + ", " + path.string() +
                              "). Tes changements resteront en mémoire et ne seront pas enregistrés "
                              "tant que le problème demeure.");
    return context;
  }
  if (context.db->setAside())
    context.notices.push_back("La base de l'atelier était illisible : elle a été mise de côté sous « " +
                              context.db->setAside()->string() + " » et un atelier neuf a été ouvert.");
  context.initialValues = context.db->takeLoaded();
  return context;
}

}  // namespace tessaryn::host
