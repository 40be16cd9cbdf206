/*
 * Maps the period text to a Period, and that to inclusive day ranges and a trend length, using
 * only the day passed in.
 */
#include "reports/dashboard_periods.h"

#include <array>
#include <cstdio>

namespace qs::reports {

using std::chrono::days;
using std::chrono::sys_days;

Period period_of(const std::optional<std::string>& text) {
  if (text == "this_week") return Period::kThisWeek;
  if (text == "this_month") return Period::kThisMonth;
  return Period::kToday;
}

PeriodRanges period_ranges(Period period, sys_days today) {
  switch (period) {
    case Period::kThisWeek: {
      const std::chrono::weekday wd{today};
      // c_encoding counts Sunday as 0, so adding 6 modulo 7 gives the days since Monday: Monday 0,
      // Wednesday 2, Sunday 6.
      const sys_days monday = today - days{(wd.c_encoding() + 6) % 7};
      const sys_days sunday = monday + days{6};
      return {{monday, sunday}, {monday - days{7}, sunday - days{7}}};
    }
    case Period::kThisMonth: {
      const std::chrono::year_month_day ymd{today};
      const sys_days first{ymd.year() / ymd.month() / 1};
      // Going back a month from the 1st always lands on a real date, and January leads to December
      // of the year before. The day before `first` then ends that month, whatever its length.
      const sys_days previous_first{std::chrono::year_month_day{first} - std::chrono::months{1}};
      return {{first, today}, {previous_first, first - days{1}}};
    }
    case Period::kToday:
      break;
  }
  return {{today, today}, {today - days{1}, today - days{1}}};
}

int trend_day_count(Period period) { return period == Period::kThisMonth ? 30 : 7; }

std::string weekday_day_label(sys_days day) {
  // Sunday comes first to match c_encoding, which is the index.
  static constexpr std::array<const char*, 7> kNames = {"Sun", "Mon", "Tue", "Wed",
                                                        "Thu", "Fri", "Sat"};
  const std::chrono::year_month_day ymd{day};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s %02u", kNames[std::chrono::weekday{day}.c_encoding()],
                static_cast<unsigned>(ymd.day()));
  return buf;
}

}  // namespace qs::reports
