/*
 * Reads pickup and delivery tasks of a date range, streamed row by row or as one page with a
 * total. Both paths share one statement, so they agree on filters and order.
 */
#include "reports/logistics_report.h"

#include "db/filtered_query.h"
#include "reports/report_page.h"

namespace qs::reports {
namespace {

// Columns follow the field order of LogisticsReportRow. The LEFT JOIN keeps tasks without a
// driver.
db::FilteredQuery logistics_query(const ReportRange& range) {
  db::FilteredQuery q(
      "SELECT pd.id, pd.type, o.order_number, c.name, pd.scheduled_date, "
      "IFNULL(pd.status, 'SCHEDULED'), u.name "
      "FROM pickup_delivery pd JOIN orders o ON pd.order_id = o.id "
      "JOIN customers c ON o.customer_id = c.id LEFT JOIN users u ON pd.assigned_to = u.id "
      "WHERE 1=1");
  add_range_filters(q, "pd.scheduled_date", range);
  // The id breaks ties between tasks of one date, so consecutive pages neither repeat nor skip
  // them.
  q.append(" ORDER BY pd.scheduled_date DESC, pd.id DESC");
  return q;
}

}  // namespace

Status for_each_logistics_task(const db::Connection& conn, const ReportRange& range,
                               const db::RowTake<LogisticsReportRow>& take) {
  return db::for_each_filtered_row<LogisticsReportRow>(conn, logistics_query(range), take);
}

Result<LogisticsReportPage> get_report_logistics_page(const db::Connection& conn,
                                                      const ReportRange& range, int64_t limit,
                                                      int64_t offset) {
  db::FilteredQuery q = logistics_query(range);
  // A bad window fails here, before anything is read.
  QS_TRY(add_page_window(q, limit, offset));
  LogisticsReportPage page;
  // Foreign keys hold every task to an existing order and customer, so the
  // count reads the tasks alone.
  db::FilteredQuery count("SELECT COUNT(*) FROM pickup_delivery pd WHERE 1=1");
  // The count ignores the window: of 45 tasks, limit 20 at offset 40 gives 5 rows and total 45.
  add_range_filters(count, "pd.scheduled_date", range);
  QS_TRY(read_totals(conn, count, {&page.total}));
  QS_ASSIGN_OR_RETURN(page.rows, db::query_filtered_rows<LogisticsReportRow>(conn, q));
  return page;
}

}  // namespace qs::reports
