// What the author is told about automatic snapshots: a code the page words.
#pragma once

#include "error_code.h"
#include "snapshot_keeper.h"

namespace tessaryn::backups {

inline const char* noticeText(Notice notice) {
  switch (notice) {
    case Notice::SnapshotDamaged: return codeName(ErrorCode::noticeSnapshotDamaged);
    case Notice::SnapshotFailed: return codeName(ErrorCode::noticeSnapshotFailed);
    case Notice::SpaceFreed: return codeName(ErrorCode::noticeSpaceFreed);
    case Notice::NoSpace: return codeName(ErrorCode::noticeNoSpace);
  }
  return codeName(ErrorCode::unknown);
}

}  // namespace tessaryn::backups
