#include "core/stored_values.h"

#include <chrono>

#include "core/utf8.h"

namespace qs {
namespace {

std::string column_named(std::string_view table, std::string_view column) {
  return "table \"" + std::string(table) + "\", column \"" + std::string(column) + "\": ";
}

}  // namespace

bool is_stored_amount(int64_t value) {
  return value >= -kMaxStoredAmount && value <= kMaxStoredAmount;
}

bool is_stored_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  int part = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) {
      ++part;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') return false;
    parts[part] = parts[part] * 10 + (text[i] - '0');
  }
  const std::chrono::year_month_day date{std::chrono::year{parts[0]},
                                         std::chrono::month{static_cast<unsigned>(parts[1])},
                                         std::chrono::day{static_cast<unsigned>(parts[2])}};
  return date.ok() && parts[0] >= kFirstStoredYear && parts[0] <= kLastStoredYear;
}

std::string amount_beyond_bound(int64_t value) {
  return std::to_string(value) + " is beyond the bound of " + std::to_string(-kMaxStoredAmount) +
         " to " + std::to_string(kMaxStoredAmount);
}

std::string not_a_stored_date(std::string_view text) {
  const bool showable = text.size() <= 64 && is_valid_utf8(text);
  return (showable ? "\"" + std::string(text) + "\"" : std::string("a text")) +
         " is not a date from " + std::to_string(kFirstStoredYear) + "-01-01 to " +
         std::to_string(kLastStoredYear) + "-12-31 written YYYY-MM-DD";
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
