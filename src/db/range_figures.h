// Sums over a date range from figures kept twice: per day and per month
// (db/maintained_figures.h), so that a range of any length reads the month
// rows of the whole months inside it and the day rows of at most the two
// months at its ends, instead of one row per day.
//
// A month is a date's first seven characters, substr(date, 1, 7). Cutting a
// text short keeps its order, so every date of a month that lies strictly
// between the start's month and the end's month lies inside the range, and
// every date inside the range lies in such a month or in the start's or the
// end's own month. That holds for any stored text, not only well-formed
// dates, and the answers equal those of the day rows alone.
//
// Thread safety: pure functions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/filtered_query.h"

namespace qs::db {

// A pair of figure tables that keep the same sums under the same filter
// columns, one row per day and one per month.
struct DayAndMonthFigures {
  std::string_view alias;        // both tables' name in the query and the filters
  std::string_view day_table;    // "order_day_figures"
  std::string_view day_date;     // a day row's date, over the alias: "o.order_date"
  std::string_view month_table;  // "order_month_figures"
  std::string_view month;        // a month row's month, over the alias: "o.month"
  // Added to the month rows' part when the range has a bound: it leaves out
  // the month rows of dates that no bound can hold (a day_date that is
  // NULL, kept under a stand-in month). Empty: none.
  std::string_view bounded_months = {};
};

// A compound SELECT of the rows of both tables that together hold exactly
// the range's dates: each row's month and day (NULL for a month row) as
// columns "m" and "d", then `columns`; `head` is put before it. The bounds
// are inclusive, compared as text, each absent when missing or empty.
// `add_filters` adds the filters other than the dates (" AND o.status = ?")
// to each part, and is called once per part.
FilteredQuery figures_in_range(const DayAndMonthFigures& figures, std::string_view head,
                               std::string_view columns, const std::optional<std::string>& start,
                               const std::optional<std::string>& end,
                               const std::function<void(FilteredQuery&)>& add_filters);

// The day rows of one month, `month` as figures_in_range's column "m" gives
// it: " AND {day_date} >= ? ..." over the day table, bounded so that the
// read walks that month's rows only.
void add_month_of_days(FilteredQuery& query, const DayAndMonthFigures& figures,
                       const std::string& month);

}  // namespace qs::db
