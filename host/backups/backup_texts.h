// What the author reads about automatic snapshots (French; the page's
// dictionary gives the English).
#pragma once

#include "snapshot_keeper.h"

namespace tessaryn::backups {

inline const char* noticeText(Notice notice) {
  switch (notice) {
    case Notice::SnapshotDamaged:
      return "Une sauvegarde automatique s'est révélée endommagée à la vérification : elle a été mise de côté et ne peut "
             "pas être restaurée.";
    case Notice::SnapshotFailed:
      return "Une sauvegarde automatique n'a pas pu être faite.";
    case Notice::SpaceFreed:
      return "Il reste peu de place sur le disque : les sauvegardes automatiques les plus anciennes ont été "
             "supprimées.";
    case Notice::NoSpace:
      return "Il reste trop peu de place sur le disque : aucune sauvegarde automatique n'a pu être faite.";
  }
  return "";
}

}  // namespace tessaryn::backups
