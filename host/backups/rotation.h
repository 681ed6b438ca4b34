// Which snapshots to keep as they age: every one of the last hours, then the
// last of each day, then the last of each week; the newest always.
#pragma once

#include <chrono>
#include <vector>

namespace tessaryn::backups {

using TimePoint = std::chrono::system_clock::time_point;

struct Retention {
  std::chrono::minutes recent{120};  // every snapshot this recent is kept
  int days = 14;                     // then the last of each local day, for this many days
  int weeks = 8;                     // then the last of each week (Monday to Sunday), for this many weeks
};

// For each snapshot time (any order), whether it is kept at `now`.
std::vector<bool> keptSnapshots(const std::vector<TimePoint>& stamps, TimePoint now, const Retention& retention = {});

// Days since 1970-01-01 of the local calendar date of `t`.
long localDay(TimePoint t);

}  // namespace tessaryn::backups
