/*
 * Checks how instants become text and calendar days. The RFC 3339 cases build UTC instants with
 * one helper and compare the exact output, while the local-day cases first put a daylight-saving
 * zone in force for their scope, because the day depends on the offset at each instant. The
 * override case shows that a replaced clock lasts only as long as its scoped object.
 */
#include "core/clock.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace qs {
namespace {

using namespace std::chrono;

// Takes UTC parts, whatever zone is in force. The nanoseconds make the sum nanosecond-fine, so an
// integer SystemTime any coarser would not compile here.
SystemTime at(int y, unsigned m, unsigned d, int hh, int mm, int ss, int64_t nanos = 0) {
  return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss} +
         nanoseconds{nanos};
}

TEST(Rfc3339, FractionUsesFewestExactDigitGroups) {
  // The fraction has zero, three, six or nine digits, the shortest that loses nothing: 123,456,700
  // ns needs nine because 700 ns remain after the microseconds.
  struct Case {
    int64_t nanos;
    const char* text;
  } cases[] = {
      {0, "2026-03-01T09:15:02+00:00"},
      {120'000'000, "2026-03-01T09:15:02.120+00:00"},
      {123'456'000, "2026-03-01T09:15:02.123456+00:00"},
      {123'456'700, "2026-03-01T09:15:02.123456700+00:00"},
      {1, "2026-03-01T09:15:02.000000001+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_rfc3339_utc(at(2026, 3, 1, 9, 15, 2, c.nanos)), c.text) << c.nanos;
  }
}

TEST(Rfc3339, DayEdges) {
  EXPECT_EQ(format_rfc3339_utc(at(2026, 1, 1, 0, 0, 0)), "2026-01-01T00:00:00+00:00");
  EXPECT_EQ(format_rfc3339_utc(at(2025, 12, 31, 23, 59, 59)), "2025-12-31T23:59:59+00:00");
}

TEST(Rfc3339, OffsetsAreWrittenAsSignedHoursAndMinutes) {
  const auto t = at(2026, 3, 1, 9, 15, 2);
  struct Case {
    int64_t offset;
    const char* text;
  } cases[] = {
      {14'400, "2026-03-01T13:15:02+04:00"},
      {-19'800, "2026-03-01T03:45:02-05:30"},
      {0, "2026-03-01T09:15:02+00:00"},
  };
  for (const auto& c : cases) {
    std::string out;
    write_rfc3339(out, t, c.offset);
    EXPECT_EQ(out, c.text);
  }
}

TEST(Rfc3339, TextOrderFollowsInstantOrder) {
  const auto a = format_rfc3339_utc(at(2026, 3, 1, 9, 15, 2));
  const auto b = format_rfc3339_utc(at(2026, 3, 1, 9, 15, 2, 120'000'000));
  const auto c = format_rfc3339_utc(at(2026, 3, 1, 9, 15, 2, 123'456'700));
  // This holds because '+' sorts before '.' in ASCII, so a whole second comes ahead of the same
  // second with a fraction.
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

TEST(Clock, OverrideReplacesNow) {
  const auto fixed = at(2026, 6, 1, 12, 0, 0);
  {
    ScopedClockOverride clock([&] { return fixed; });
    EXPECT_EQ(now_utc(), fixed);
  }
  EXPECT_NE(now_utc(), fixed);
}

// US Eastern time without the tz database: EST, and EDT from the second
// Sunday of March to the first Sunday of November.
constexpr const char* kEastern = "EST5EDT,M3.2.0,M11.1.0";

TEST(LocalDay, FollowsTheZoneOffsetOfEachInstant) {
  // The zone must stay a named variable; an unnamed temporary would be destroyed before the first
  // case ran.
  const testing::ScopedTimeZone zone(kEastern);
  struct Case {
    SystemTime t;
    const char* date;
  } cases[] = {
      {at(2026, 3, 9, 4, 30, 0), "2026-03-09"},   // 00:30 EDT, the day after the change
      {at(2026, 3, 9, 3, 30, 0), "2026-03-08"},   // 23:30 EDT
      {at(2026, 3, 8, 4, 30, 0), "2026-03-07"},   // 23:30 EST, before the change
      {at(2026, 1, 1, 4, 59, 59), "2025-12-31"},  // year end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_date(local_day(c.t)), c.date);
    EXPECT_EQ(local_date(c.t), c.date);
  }
}

TEST(LocalDay, CalendarStepsKeepTheDayWhereSecondStepsSlip) {
  const testing::ScopedTimeZone zone(kEastern);
  const SystemTime now = at(2026, 3, 9, 4, 30, 0);  // 00:30 EDT
  EXPECT_EQ(format_date(local_day(now) - days{1}), "2026-03-08");
  // One 86,400-second step back lands at 23:30 EST two days earlier.
  EXPECT_EQ(local_date(now - seconds{86400}), "2026-03-07");
}

TEST(FormatDate, PadsMonthAndDay) {
  EXPECT_EQ(format_date(sys_days{year{2024} / 2 / 29}), "2024-02-29");
  // The year is padded to four digits as well.
  EXPECT_EQ(format_date(sys_days{year{987} / 12 / 1}), "0987-12-01");
}

}  // namespace
}  // namespace qs
