#include "reports/logistics_report.h"

#include "db/filtered_query.h"

namespace qs::reports {

Result<std::vector<LogisticsReportRow>> get_report_logistics(const db::Connection& conn,
                                                             const ReportRange& range) {
  db::FilteredQuery q(
      "SELECT pd.id, pd.type, o.order_number, c.name, pd.scheduled_date, pd.status, u.name "
      "FROM pickup_delivery pd JOIN orders o ON pd.order_id = o.id "
      "JOIN customers c ON o.customer_id = c.id LEFT JOIN users u ON pd.assigned_to = u.id "
      "WHERE 1=1");
  add_range_filters(q, "pd.scheduled_date", range);
  q.append(" ORDER BY pd.scheduled_date DESC, pd.id DESC");
  return db::query_filtered_rows<LogisticsReportRow>(conn, q);
}

}  // namespace qs::reports
