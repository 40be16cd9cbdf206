// The date range of a report: two optional business dates ("%Y-%m-%d"),
// both bounds inclusive. A bound that is absent or the empty text is not
// applied; the dates are compared as text and never parsed.
//
// Thread safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/record.h"
#include "db/filtered_query.h"

namespace qs::reports {

// Also the arguments of the reports that take only a range.
struct ReportRange {
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
};
constexpr auto describe_record(std::type_identity<ReportRange>) {
  using R = ReportRange;
  return record<R>("Args", field<&R::start_date>("start_date"), field<&R::end_date>("end_date"));
}

// Adds " AND {column} >= ?" for the start and " AND {column} <= ?" for the
// end, each where that bound is given.
void add_range_filters(db::FilteredQuery& query, std::string_view column, const ReportRange& range);

// True when neither bound applies (each absent or empty): the report covers
// every date.
bool is_all_time(const ReportRange& range);

}  // namespace qs::reports
