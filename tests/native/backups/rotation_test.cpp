#include "rotation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace tessaryn::backups;

namespace {

// "2025-03-14 11:59" in UTC (the tests run with TZ=UTC, so local days are UTC days).
TimePoint at(const std::string& text) {
  std::tm t{};
  t.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  t.tm_mon = std::stoi(text.substr(5, 2)) - 1;
  t.tm_mday = std::stoi(text.substr(8, 2));
  t.tm_hour = std::stoi(text.substr(11, 2));
  t.tm_min = std::stoi(text.substr(14, 2));
  return std::chrono::system_clock::from_time_t(timegm(&t));
}

struct Case {
  const char* name;
  std::vector<std::pair<const char*, bool>> snapshots;  // time, kept
};

class Rotation : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

}  // namespace

// "Now" is Friday 2025-03-14 12:00: the daily window runs from Saturday 03-01,
// the weekly window from Saturday 01-04 (eight weeks before it).
TEST_F(Rotation, KeepsRecentThenDailyThenWeekly) {
  const TimePoint now = at("2025-03-14 12:00");
  const std::vector<Case> cases = {
      {"every snapshot of the last two hours",
       {{"2025-03-14 11:59", true}, {"2025-03-14 11:00", true}, {"2025-03-14 10:00", true}}},
      {"earlier today: the day is kept by its last snapshot",
       {{"2025-03-14 11:50", true}, {"2025-03-14 09:59", false}, {"2025-03-14 08:00", false}}},
      {"yesterday and two weeks back: the last of each day",
       {{"2025-03-14 11:00", true},
        {"2025-03-13 23:59", true},
        {"2025-03-13 18:00", false},
        {"2025-03-13 00:01", false},
        {"2025-03-01 08:00", true},
        {"2025-03-01 07:00", false}}},
      {"a week that starts before the daily window is kept by its last snapshot",
       {{"2025-03-14 11:00", true}, {"2025-03-01 09:00", true}, {"2025-02-28 22:00", false},
        {"2025-02-24 10:00", false}}},
      {"beyond the daily window: the last of each week (Monday to Sunday)",
       {{"2025-03-14 11:00", true},
        {"2025-02-23 12:00", true},
        {"2025-02-20 12:00", false},
        {"2025-02-17 00:30", false},
        {"2025-02-16 23:00", true}}},
      {"eight weeks after the daily window, nothing",
       {{"2025-03-14 11:00", true}, {"2025-01-04 10:00", true}, {"2025-01-03 10:00", false},
        {"2024-11-01 10:00", false}}},
      {"the newest snapshot is kept however old",
       {{"2024-06-01 10:00", true}, {"2024-05-01 10:00", false}}},
      {"a time ahead of the clock is kept", {{"2025-03-15 09:00", true}, {"2025-03-14 11:00", true}}},
      {"order does not matter",
       {{"2025-03-13 18:00", false}, {"2025-03-14 11:00", true}, {"2025-03-13 23:59", true}}},
  };
  for (const auto& c : cases) {
    std::vector<TimePoint> stamps;
    for (const auto& [time, kept] : c.snapshots) stamps.push_back(at(time));
    auto kept = keptSnapshots(stamps, now);
    ASSERT_EQ(kept.size(), stamps.size()) << c.name;
    for (size_t i = 0; i < stamps.size(); ++i)
      EXPECT_EQ(kept[i], c.snapshots[i].second) << c.name << ": " << c.snapshots[i].first;
  }
  EXPECT_TRUE(keptSnapshots({}, now).empty());
}

// A snapshot every hour for four months thin out to what the author can use.
TEST_F(Rotation, HourlySnapshotsThinOut) {
  const TimePoint now = at("2025-03-14 12:00");
  std::vector<TimePoint> stamps;
  for (int h = 0; h < 24 * 120; ++h) stamps.push_back(now - std::chrono::hours(h) - std::chrono::minutes(1));
  auto kept = keptSnapshots(stamps, now);
  size_t count = 0;
  for (bool k : kept) count += k;
  // Two in the last two hours (today's last among them), the last of each of
  // the thirteen days before, the last of each of eight weeks before those.
  EXPECT_EQ(count, 2u + 13u + 8u);
}
