// Snapshot file names: the time they were taken, in UTC to the millisecond,
// so that names sort by age and never depend on the time zone.
#pragma once

#include <optional>
#include <string>

#include "rotation.h"

namespace tessaryn::backups {

// "atelier-20250314-093015-042"; `n` > 1 adds "-n" for a name already taken.
std::string snapshotId(TimePoint at, int n = 1);

// The time in an identifier made by snapshotId; nothing for any other text,
// so an identifier sent by the page can only name a file of the folder.
std::optional<TimePoint> timeOfId(const std::string& id);

long long millisSinceEpoch(TimePoint t);

}  // namespace tessaryn::backups
