// The one clock of the program, and the timestamp text written into every
// `created_at`/`updated_at` column.
//
// Thread safety: now_utc() and local_date() may be called from any thread.
// ScopedClockOverride is for tests only and must not overlap other threads'
// use of the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace qs {

using SystemTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// The current instant (UTC).
SystemTime now_utc();

// The local calendar day of `t` in the process's time zone (TZ): the shop's
// business date. Date ranges are computed on these days with calendar
// arithmetic (`day - std::chrono::days{1}`), never by stepping instants by
// 86,400 seconds, which lands on the wrong day next to a daylight-saving
// change.
std::chrono::sys_days local_day(SystemTime t);
// A calendar day as "%Y-%m-%d".
std::string format_date(std::chrono::sys_days day);

// The local calendar date of `t` as "%Y-%m-%d" (the shop's business date).
std::string local_date(SystemTime t);
// Today's local date.
std::string local_date_today();

// RFC 3339 text with offset +00:00: "2026-03-01T09:15:02+00:00"; a fraction
// of 3, 6 or 9 digits appears only when the sub-second part is not zero.
std::string format_rfc3339_utc(SystemTime t);

// Appends `t` shifted by `offset_seconds` as RFC 3339 text with that offset
// written as ±hh:mm (rounded to whole minutes). Used for local file times.
void write_rfc3339(std::string& out, SystemTime t, int64_t offset_seconds);

// Replaces the clock for the lifetime of the object (tests).
class ScopedClockOverride {
 public:
  explicit ScopedClockOverride(std::function<SystemTime()> now);
  ~ScopedClockOverride();
  ScopedClockOverride(const ScopedClockOverride&) = delete;
  ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

 private:
  std::function<SystemTime()> previous_;
};

}  // namespace qs
