#include "rotation.h"

#include <algorithm>
#include <ctime>
#include <map>

namespace tessaryn::backups {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long daysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

// Weeks start on Monday; 1970-01-01 was a Thursday.
long weekOfDay(long day) { return day + 3 >= 0 ? (day + 3) / 7 : (day + 3 - 6) / 7; }

}  // namespace

long localDay(TimePoint t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&secs, &local);
  return daysFromCivil(local.tm_year + 1900L, static_cast<unsigned>(local.tm_mon + 1),
                       static_cast<unsigned>(local.tm_mday));
}

std::vector<bool> keptSnapshots(const std::vector<TimePoint>& stamps, TimePoint now, const Retention& retention) {
  std::vector<bool> kept(stamps.size(), false);
  if (stamps.empty()) return kept;
  // The newest snapshot of each day and of each week stands for it.
  std::map<long, size_t> lastOfDay, lastOfWeek;
  size_t newest = 0;
  std::vector<long> days(stamps.size());
  for (size_t i = 0; i < stamps.size(); ++i) {
    days[i] = localDay(stamps[i]);
    if (stamps[i] > stamps[newest]) newest = i;
    auto keepLater = [&](std::map<long, size_t>& last, long bucket) {
      auto [it, fresh] = last.emplace(bucket, i);
      if (!fresh && stamps[i] > stamps[it->second]) it->second = i;
    };
    keepLater(lastOfDay, days[i]);
    keepLater(lastOfWeek, weekOfDay(days[i]));
  }
  const long today = localDay(now);
  const long firstDaily = today - retention.days + 1;
  const long firstWeekly = firstDaily - 7L * retention.weeks;
  for (size_t i = 0; i < stamps.size(); ++i) {
    if (i == newest || stamps[i] >= now - retention.recent) {
      kept[i] = true;  // also a time ahead of the clock: nothing is known about it
    } else if (days[i] >= firstDaily) {
      kept[i] = lastOfDay[days[i]] == i;
    } else if (days[i] >= firstWeekly) {
      kept[i] = lastOfWeek[weekOfDay(days[i])] == i;
    }
  }
  return kept;
}

}  // namespace tessaryn::backups
