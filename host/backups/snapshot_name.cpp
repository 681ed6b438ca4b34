/*
 * Turns a snapshot's time into the id that names its files, and reads the time back from such an
 * id. Both directions use UTC to the millisecond. The keeper also takes a failed parse to mean
 * that a file is not its own.
 */
#include "snapshot_name.h"

#include <cstdio>
#include <ctime>

namespace tessaryn::backups {

long long millisSinceEpoch(TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::string snapshotId(TimePoint at, int n) {
  long long ms = millisSinceEpoch(at);
  // Rounds down before 1970 too, keeping the milliseconds within 0 to 999: -1 ms gives second -1
  // and 999.
  std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char text[64];
  // Zero-padded from year to millisecond, so ids sorted as text follow time, as the keeper's load
  // needs.
  std::snprintf(text, sizeof text, "atelier-%04d%02d%02d-%02d%02d%02d-%03d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms - secs * 1000LL));
  std::string id = text;
  if (n > 1) id += "-" + std::to_string(n);
  return id;
}

std::optional<TimePoint> timeOfId(const std::string& id) {
  // atelier-YYYYMMDD-HHMMSS-mmm, then an optional -n
  constexpr std::string_view kPrefix = "atelier-";
  // The minimum length guarantees the 19 characters indexed below.
  if (!std::string_view(id).starts_with(kPrefix) || id.size() < kPrefix.size() + 19 || id.size() > 40)
    return std::nullopt;
  const std::string_view rest = std::string_view(id).substr(kPrefix.size());
  auto digits = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
      if (rest[i] < '0' || rest[i] > '9') return false;
    return true;
  };
  if (!digits(0, 8) || rest[8] != '-' || !digits(9, 15) || rest[15] != '-' || !digits(16, 19)) return std::nullopt;
  if (rest.size() > 19 && (rest[19] != '-' || rest.size() == 20 || !digits(20, rest.size()))) return std::nullopt;
  auto number = [&](size_t from, size_t length) { return std::stoi(std::string(rest.substr(from, length))); };
  std::tm utc{};
  utc.tm_year = number(0, 4) - 1900;
  utc.tm_mon = number(4, 2) - 1;
  utc.tm_mday = number(6, 2);
  utc.tm_hour = number(9, 2);
  utc.tm_min = number(11, 2);
  utc.tm_sec = number(13, 2);
  if (utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 || utc.tm_min > 59 || utc.tm_sec > 60)
    return std::nullopt;
  std::time_t secs = timegm(&utc);
  // The -n suffix is checked but not counted: ids sharing a millisecond give equal times.
  return TimePoint(std::chrono::seconds(secs)) + std::chrono::milliseconds(number(16, 3));
}

}  // namespace tessaryn::backups
