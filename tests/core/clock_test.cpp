#include "core/clock.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

using namespace std::chrono;

SystemTime at(int y, unsigned m, unsigned d, int hh, int mm, int ss, int64_t nanos = 0) {
  return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss} +
         nanoseconds{nanos};
}

TEST(Rfc3339, FractionUsesFewestExactDigitGroups) {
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

}  // namespace
}  // namespace qs
