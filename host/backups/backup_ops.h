// The page's operations on automatic snapshots. Each request gets one reply
// (JSON text); `at` is milliseconds since 1970 (UTC).
//
//   backup.list
//     → {ok:true, snapshots:[{id, at, reason, bytes, damaged,
//          projects:[{file, name, type, cards, words, indexed}]}]}   newest first
//       damaged: found damaged and set aside; never restored (reason and
//       projects may be empty when its description could not be read)
//   backup.take {reason?}        reason: [a-z0-9-]{1,40}, e.g. "suppression-projet"
//     → {ok:true, snapshot:{…as listed}} once the snapshot is written and checked
//       (it holds every write sent before the request); {ok:false, error} otherwise
//   backup.project {id, file}
//     → {ok:true, id, at, file, name, type, value, notes} once every chunk of
//       the snapshot and its recorded fingerprint have been checked
//       value: the project's card list exactly as stored (JSON text);
//       notes: the project's stored notes, or null
//   backup.notices
//     → {ok:true, notices:[text…]}   what the author must read, each once
//
// `words` sums the cards' `full` texts counted natively: tags dropped,
// character references decoded, split at runs of white space.
// `indexed` is false for a stored card list that no index entry names.
#pragma once

#include "backup_service.h"
#include "bridge.h"

namespace tessaryn::backups {

inline constexpr const char* kOpsPrefix = "backup.";

void handleBackupOp(BackupService& service, const host::Request& request, host::Reply reply);

}  // namespace tessaryn::backups
