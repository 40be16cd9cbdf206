/*
 * Supplies the current time and turns instants into local dates and RFC 3339 text. Time is read
 * through one replaceable source: when it is empty the system clock answers, and
 * ScopedClockOverride swaps a function in and later puts the former one back. Dates go through
 * local_day and format_date, while timestamps are built by write_rfc3339, with UTC as the zero
 * offset.
 */
#include "core/clock.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace qs {
namespace {

// Returned by reference so that the override can replace the stored function itself. Being local
// to the function, it is built on first use, and nothing locks later access to it.
std::function<SystemTime()>& clock_source() {
  static std::function<SystemTime()> source;
  return source;
}

}  // namespace

SystemTime now_utc() {
  if (auto& source = clock_source()) return source();
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

// The result holds the local calendar date as a plain day count; it is not the instant at which
// that local day began.
std::chrono::sys_days local_day(SystemTime t) {
  using namespace std::chrono;
  // Rounds down, not toward zero, so half a second before 1970 belongs to second -1 and thus to
  // the day before.
  const std::time_t secs = system_clock::to_time_t(floor<seconds>(t));
  std::tm tm{};
  localtime_r(&secs, &tm);
  return sys_days{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                  day{static_cast<unsigned>(tm.tm_mday)}};
}

std::string format_date(std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd{day};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

std::string local_date(SystemTime t) { return format_date(local_day(t)); }

std::string local_date_today() { return local_date(now_utc()); }

void write_rfc3339(std::string& out, SystemTime t, int64_t offset_seconds) {
  using namespace std::chrono;
  const auto shifted = t + seconds(offset_seconds);
  // Rounding down keeps the time within the day non-negative even before 1970.
  const auto day_point = floor<days>(shifted);
  const year_month_day ymd{day_point};
  const auto in_day = shifted - day_point;
  const hh_mm_ss<nanoseconds> hms{duration_cast<nanoseconds>(in_day)};

  char buf[64];
  // Nanosecond time points span the years 1677 to 2262, so the year always
  // has four digits.
  std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(ymd.year()));
  out += buf;
  std::snprintf(buf, sizeof buf, "-%02u-%02uT%02d:%02d:%02d", static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
  out += buf;

  const int64_t nanos = hms.subseconds().count();
  if (nanos != 0) {
    // The shortest of the three widths that loses nothing is used: 5,000,000 ns gives ".005",
    // 120,000 gives ".000120" and 1,500 gives ".000001500".
    if (nanos % 1'000'000 == 0) {
      std::snprintf(buf, sizeof buf, ".%03lld", static_cast<long long>(nanos / 1'000'000));
    } else if (nanos % 1'000 == 0) {
      std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(nanos / 1'000));
    } else {
      std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(nanos));
    }
    out += buf;
  }

  const char sign = offset_seconds < 0 ? '-' : '+';
  // The sign is split off first so that rounding and the remainder work on a non-negative size:
  // -19,800 becomes 330 minutes, written "-05:30".
  const int64_t size = offset_seconds < 0 ? -offset_seconds : offset_seconds;
  const int64_t minutes = (size + 30) / 60;
  std::snprintf(buf, sizeof buf, "%c%02lld:%02lld", sign, static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  out += buf;
}

std::string format_rfc3339_utc(SystemTime t) {
  std::string out;
  write_rfc3339(out, t, 0);
  return out;
}

// Keeping the former source lets overrides nest, provided they end in reverse order.
ScopedClockOverride::ScopedClockOverride(std::function<SystemTime()> now)
    : previous_(std::exchange(clock_source(), std::move(now))) {}

ScopedClockOverride::~ScopedClockOverride() { clock_source() = std::move(previous_); }

}  // namespace qs
