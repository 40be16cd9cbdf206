#include "db/range_figures.h"

#include <algorithm>

#include "core/utf8.h"

namespace qs::db {
namespace {

bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

// The first seven characters of `date` as SQLite's substr(date, 1, 7) counts
// them; a NUL ends the text.
std::string month_of(const std::string& date) {
  const std::string_view text(date.data(), std::min(date.size(), date.find('\0')));
  return date.substr(0, utf8_prefix_bytes(text, 7));
}

// The least text above every text that starts with `prefix` (its last byte
// raised by one); nothing when that byte cannot be raised, and the read
// then is bounded below only.
std::optional<std::string> past_prefix(std::string prefix) {
  if (prefix.empty() || static_cast<unsigned char>(prefix.back()) == 0xFF) return std::nullopt;
  prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
  return prefix;
}

// "SELECT substr(D, 1, 7) AS m, D AS d, columns FROM day_table alias WHERE
// 1=1", and " AND substr(D, 1, 7) = ?" with `month` when given.
void add_day_part(FilteredQuery& q, const DayAndMonthFigures& f, std::string_view columns,
                  const std::optional<std::string>& month) {
  const std::string date(f.day_date);
  q.append("SELECT substr(" + date + ", 1, 7) AS m, " + date + " AS d, " + std::string(columns) +
           " FROM " + std::string(f.day_table) + " " + std::string(f.alias) + " WHERE 1=1");
  q.text_filter(" AND substr(" + date + ", 1, 7) = ?", month);
}

}  // namespace

FilteredQuery figures_in_range(const DayAndMonthFigures& f, std::string_view head,
                               std::string_view columns, const std::optional<std::string>& start,
                               const std::optional<std::string>& end,
                               const std::function<void(FilteredQuery&)>& add_filters) {
  const std::string date(f.day_date);
  const std::optional<std::string> first =
      given(start) ? std::optional(month_of(*start)) : std::nullopt;
  const std::optional<std::string> last = given(end) ? std::optional(month_of(*end)) : std::nullopt;
  FilteredQuery q{std::string(head)};
  if ((first && first->empty()) || (last && last->empty())) {
    // A bound that starts with a NUL has no month: the days alone.
    add_day_part(q, f, columns, std::nullopt);
    q.text_filter(" AND " + date + " >= ?", start);
    q.text_filter(" AND " + date + " <= ?", end);
    add_filters(q);
    return q;
  }
  // The whole months strictly between the ends' months.
  q.append("SELECT " + std::string(f.month) + " AS m, NULL AS d, " + std::string(columns) +
           " FROM " + std::string(f.month_table) + " " + std::string(f.alias) + " WHERE 1=1");
  q.text_filter(" AND " + std::string(f.month) + " > ?", first);
  q.text_filter(" AND " + std::string(f.month) + " < ?", last);
  if (first || last) q.append(f.bounded_months);
  add_filters(q);
  // The days of the start's month from the start on.
  if (first) {
    q.append(" UNION ALL ");
    add_day_part(q, f, columns, *first);
    q.text_filter(" AND " + date + " >= ?", start);
    q.text_filter(" AND " + date + " < ?", past_prefix(*first));
    q.text_filter(" AND " + date + " <= ?", end);
    add_filters(q);
  }
  // The days of the end's month up to the end, unless the start's month
  // held them.
  if (last && first != last) {
    q.append(" UNION ALL ");
    add_day_part(q, f, columns, *last);
    q.text_filter(" AND " + date + " >= ?", last);
    q.text_filter(" AND " + date + " <= ?", end);
    q.text_filter(" AND " + date + " >= ?", start);
    add_filters(q);
  }
  return q;
}

void add_month_of_days(FilteredQuery& query, const DayAndMonthFigures& f,
                       const std::string& month) {
  const std::string date(f.day_date);
  query.text_filter(" AND substr(" + date + ", 1, 7) = ?", month);
  query.text_filter(" AND " + date + " >= ?", month);
  query.text_filter(" AND " + date + " < ?", past_prefix(month));
}

}  // namespace qs::db
