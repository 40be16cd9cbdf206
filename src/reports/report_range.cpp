/*
 * Builds a report query's optional date conditions and tells when a range limits nothing.
 */
#include "reports/report_range.h"

namespace qs::reports {

void add_range_filters(db::FilteredQuery& query, std::string_view column,
                       const ReportRange& range) {
  // A column name cannot be a bound parameter, so it is joined into the SQL.
  const std::string name(column);
  query.text_filter(" AND " + name + " >= ?", range.start_date);
  query.text_filter(" AND " + name + " <= ?", range.end_date);
}

bool is_all_time(const ReportRange& range) {
  return (!range.start_date || range.start_date->empty()) &&
         (!range.end_date || range.end_date->empty());
}

}  // namespace qs::reports
