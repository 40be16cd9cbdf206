/*
 * Reads dates and times written in looser forms and rewrites them in the stored form, or gives
 * nothing. A Reader moves over the trimmed text once, and each step takes what it expects or the
 * whole reading is given up; there is no way back to an earlier position. Times are shifted to UTC
 * by their offset before they are written, and a time without an offset is taken as UTC already.
 */
#include "core/value_readings.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "core/clock.h"
#include "core/stored_values.h"

namespace qs {
namespace {

// Reads a text from left to right.
class Reader {
 public:
  // Holds a view only, so the text must outlive the Reader.
  explicit Reader(std::string_view text) : text_(trimmed(text)) {}

  bool done() const { return at_ == text_.size(); }
  // The '\0' at the end is no digit, so the digit loops stop there without a check of their own.
  char peek() const { return done() ? '\0' : text_[at_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  // A number of `least` to `most` digits; nothing when fewer are there.
  std::optional<int> number(size_t least, size_t most) {
    // Digits beyond `most` stay unread for the next step to trip over: in "2024-123-01" the month
    // reads 12, and the separator expected next is a 3. After too few digits the position has
    // still moved.
    int value = 0;
    size_t count = 0;
    while (count < most && peek() >= '0' && peek() <= '9') {
      value = value * 10 + (peek() - '0');
      ++at_;
      ++count;
    }
    if (count < least) return std::nullopt;
    return value;
  }
  // The digits from here on, at most `most` of them.
  std::string_view digits(size_t most) {
    const size_t from = at_;
    while (at_ - from < most && peek() >= '0' && peek() <= '9') ++at_;
    return text_.substr(from, at_ - from);
  }

 private:
  static std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
  }

  std::string_view text_;
  size_t at_ = 0;
};

// A calendar date of the stored years, its parts separated by one of
// `separators` (the same twice).
std::optional<std::chrono::year_month_day> read_date(Reader& in, std::string_view separators) {
  const auto year = in.number(4, 4);
  const char separator = in.peek();
  // The search must come before take(): at the end of the text peek() gives '\0', which take()
  // would match and step past the end.
  if (!year || separators.find(separator) == std::string_view::npos || !in.take(separator)) {
    return std::nullopt;
  }
  const auto month = in.number(1, 2);
  if (!month || !in.take(separator)) return std::nullopt;
  const auto day = in.number(1, 2);
  if (!day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok() || *year < kFirstStoredYear || *year > kLastStoredYear) return std::nullopt;
  return date;
}

std::string two_digits(int64_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
  return text;
}

// The offset east of UTC in seconds that ends a time, or 0 for none or "Z";
// nothing for anything else.
std::optional<int64_t> read_offset(Reader& in) {
  // No offset counts as UTC.
  if (in.done()) return 0;
  if (in.take('Z') || in.take('z')) return in.done() ? std::optional<int64_t>{0} : std::nullopt;
  const int sign = in.take('+') ? 1 : in.take('-') ? -1 : 0;
  if (sign == 0) return std::nullopt;
  const auto hours = in.number(2, 2);
  if (!hours || *hours > 23) return std::nullopt;
  int minutes = 0;
  if (!in.done()) {
    // The colon is optional, so "+05:30", "+0530" and "+05" are all read, but "+05:" fails for
    // want of minutes.
    in.take(':');
    const auto read = in.number(2, 2);
    if (!read || *read > 59) return std::nullopt;
    minutes = *read;
  }
  if (!in.done()) return std::nullopt;
  // "-03:30" gives -(3 * 3600 + 30 * 60) = -12600.
  return sign * (int64_t{*hours} * 3600 + int64_t{minutes} * 60);
}

}  // namespace

std::optional<std::string> stored_date_reading(std::string_view text) {
  Reader in(text);
  const auto date = read_date(in, "-/.");
  if (!date || !in.done()) return std::nullopt;
  return format_date(*date);
}

std::optional<std::string> stored_timestamp_reading(std::string_view text) {
  using namespace std::chrono;
  Reader in(text);
  const auto date = read_date(in, "-");
  if (!date || !(in.take('T') || in.take('t') || in.take(' '))) return std::nullopt;
  const auto hour = in.number(1, 2);
  if (!hour || *hour > 23 || !in.take(':')) return std::nullopt;
  const auto minute = in.number(2, 2);
  if (!minute || *minute > 59) return std::nullopt;
  int second = 0;
  std::string fraction;
  if (in.take(':')) {
    const auto read = in.number(2, 2);
    if (!read || *read > 59) return std::nullopt;
    second = *read;
    if (in.take('.') || in.take(',')) {
      fraction = in.digits(9);
      // A tenth digit refuses the text instead of being dropped, which would change the time
      // without notice.
      if (fraction.empty() || (in.peek() >= '0' && in.peek() <= '9')) return std::nullopt;
    }
  }
  const auto offset = read_offset(in);
  if (!offset) return std::nullopt;
  // The offset is subtracted to reach UTC, which can change the day: 2024-01-01T01:30+02:00
  // becomes 2023-12-31T23:30.
  const sys_seconds instant =
      sys_days{*date} + hours{*hour} + minutes{*minute} + seconds{second} - seconds{*offset};
  // floor goes to the earlier day even before 1970, where a plain cast would round towards zero
  // and leave a negative time of day.
  const sys_days day = floor<days>(instant);
  const hh_mm_ss<seconds> time{instant - day};
  const year_month_day utc_date{day};
  // Checked again after the shift: 1900-01-01T00:00+01:00 passes read_date but falls in 1899 in
  // UTC.
  if (static_cast<int>(utc_date.year()) < kFirstStoredYear ||
      static_cast<int>(utc_date.year()) > kLastStoredYear) {
    return std::nullopt;
  }
  while (!fraction.empty() && fraction.size() % 3 != 0) fraction += '0';
  // The fraction has been padded with zeros to 3, 6 or 9 places by now, so ".5" is written as
  // ".500".
  std::string stored = format_date(day) + "T" + two_digits(time.hours().count()) + ":" +
                       two_digits(time.minutes().count()) + ":" +
                       two_digits(time.seconds().count()) +
                       (fraction.empty() ? "" : "." + fraction) + "+00:00";
  // The result must pass the same test that stored values are held to, so the two rules cannot
  // drift apart unnoticed.
  if (!is_stored_timestamp(stored)) return std::nullopt;
  return stored;
}

}  // namespace qs
