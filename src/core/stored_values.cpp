/*
 * Decides whether a number or text lies in the domain a shop stores, and words the refusal when it
 * does not. The is_stored_ predicates hold the rules; the check_ functions run one of them and, on
 * failure, join the prefix, the table and column, and the matching reason into one error. The
 * timestamp test builds on the date test, and both read their digits at fixed positions, so
 * lengths are checked before any byte is indexed.
 */
#include "core/stored_values.h"

#include <chrono>
#include <cstdio>

#include "core/utf8.h"

namespace qs {
namespace {

std::string column_named(std::string_view table, std::string_view column) {
  return "table \"" + std::string(table) + "\", column \"" + std::string(column) + "\": ";
}

// The number the digits text[from, from + count) write (at most 9 of them),
// or -1 when one of them is not a digit.
int digits(std::string_view text, size_t from, size_t count) {
  // The caller makes sure that from + count stays inside the text, as nothing is checked here.
  // Nine digits reach 999999999 at most, which an int holds.
  int number = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// `text` quoted when it is short, valid UTF-8, else "a text".
std::string shown(std::string_view text) { return shown_quoted(text).value_or("a text"); }

std::string stored_years() {
  return " from " + std::to_string(kFirstStoredYear) + "-01-01 to " +
         std::to_string(kLastStoredYear) + "-12-31 written ";
}

}  // namespace

bool is_stored_amount(int64_t value) {
  // Comparing with both ends needs no absolute value, which would overflow for the smallest
  // int64_t.
  return value >= -kMaxStoredAmount && value <= kMaxStoredAmount;
}

bool is_stored_id(int64_t value) { return value >= -kMaxStoredId && value <= kMaxStoredId; }

bool is_stored_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const int year = digits(text, 0, 4);
  const int month = digits(text, 5, 2);
  const int day = digits(text, 8, 2);
  // A year that is not all digits comes back as -1 and falls below the first year. Month and day
  // need their own test, since they are cast to unsigned next.
  if (year < kFirstStoredYear || year > kLastStoredYear || month < 0 || day < 0) return false;
  // ok() knows the calendar: it refuses month 00 or 13, and 2023-02-29 while taking 2024-02-29.
  return std::chrono::year_month_day{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}}
      .ok();
}

bool is_stored_timestamp(std::string_view text) {
  // At least 19 bytes must be there before the fixed positions up to 18 are read; both forms share
  // this part and differ from the byte at 10 on.
  if (text.size() < 19 || !is_stored_date(text.substr(0, 10))) return false;
  if (text[13] != ':' || text[16] != ':') return false;
  const int hours = digits(text, 11, 2);
  const int minutes = digits(text, 14, 2);
  const int seconds = digits(text, 17, 2);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) {
    return false;
  }
  if (text[10] == ' ') return text.size() == 19;
  constexpr std::string_view kUtc = "+00:00";
  if (text[10] != 'T' || text.size() < 19 + kUtc.size() || !text.ends_with(kUtc)) return false;
  // What stands between the seconds and the offset. "2024-05-01T10:20:30.123+00:00" has 29 bytes,
  // so 29 - 19 - 6 = 4 are left: ".123", with 3 places.
  const std::string_view fraction = text.substr(19, text.size() - 19 - kUtc.size());
  if (fraction.empty()) return true;
  const size_t places = fraction.size() - 1;
  return fraction[0] == '.' && (places == 3 || places == 6 || places == 9) &&
         digits(fraction, 1, places) >= 0;
}

std::string amount_beyond_bound(int64_t value) {
  return std::to_string(value) + " is beyond the bound of " + std::to_string(-kMaxStoredAmount) +
         " to " + std::to_string(kMaxStoredAmount);
}

std::string id_beyond_bound(int64_t value) {
  return std::to_string(value) + " is beyond the bound of ids and counters, " +
         std::to_string(-kMaxStoredId) + " to " + std::to_string(kMaxStoredId);
}

std::string ids_used_up(std::string_view table, int64_t id) {
  return "The ids of table \"" + std::string(table) + "\" are used up: the next one would be " +
         std::to_string(id) + ", and ids go up to " + std::to_string(kMaxStoredId) + " only. " +
         kBoundReachedWayForward;
}

std::string sum_beyond_bound(std::string_view sum) {
  return "its amounts add up to " + std::string(sum) + " (as magnitudes), beyond the bound of " +
         std::to_string(kMaxStoredSum) + " for one table";
}

std::string not_a_stored_date(std::string_view text) {
  return shown(text) + " is not a date" + stored_years() + "YYYY-MM-DD";
}

std::string not_a_stored_timestamp(std::string_view text) {
  return shown(text) + " is not a time" + stored_years() +
         "YYYY-MM-DDTHH:MM:SS+00:00 or YYYY-MM-DD HH:MM:SS";
}

Status check_stored_amount(std::string_view table, std::string_view column, int64_t value) {
  if (is_stored_amount(value)) return Status::Ok();
  return Error{kValueRefusedPrefix + column_named(table, column) + amount_beyond_bound(value)};
}

Status check_stored_date(std::string_view table, std::string_view column, std::string_view text) {
  if (is_stored_date(text)) return Status::Ok();
  return Error{kValueRefusedPrefix + column_named(table, column) + not_a_stored_date(text)};
}

}  // namespace qs
