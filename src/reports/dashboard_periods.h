// The dashboard's periods as ranges of local calendar days. Everything here
// is calendar arithmetic on days (core/clock.h), so a range next to a
// daylight-saving change still starts and ends on the right dates.
//
// Thread safety: pure functions.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace qs::reports {

enum class Period { kToday, kThisWeek, kThisMonth };

// "today", "this_week" and "this_month" compared exactly (letter case,
// blanks); anything else, absent or empty, is today.
Period period_of(const std::optional<std::string>& text);

// Both ends included.
struct DaySpan {
  std::chrono::sys_days first;
  std::chrono::sys_days last;
};

struct PeriodRanges {
  DaySpan current;
  DaySpan previous;
};

// today: today, and yesterday before it. this_week: Monday to the coming
// Sunday (days after today included), and the week before. this_month: the
// 1st to today, and the whole previous month.
PeriodRanges period_ranges(Period period, std::chrono::sys_days today);

// The number of days the trend chart covers, ending today: 30 for the month,
// else 7.
int trend_day_count(Period period);

// "%a %d" in English: "Mon 07".
std::string weekday_day_label(std::chrono::sys_days day);

}  // namespace qs::reports
