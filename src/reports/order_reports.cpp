#include "reports/order_reports.h"

#include "db/filtered_query.h"
#include "db/rows.h"

namespace qs::reports {

Result<std::vector<SalesReportRow>> get_report_sales(const db::Connection& conn,
                                                     const ReportRange& range) {
  db::FilteredQuery q(
      "SELECT o.id, o.order_number, c.name, o.order_date, o.subtotal, "
      "o.priority_surcharge_amount, o.discount_amount, o.tax_amount, o.delivery_charge, "
      "o.grand_total, o.status, o.payment_status "
      "FROM orders o JOIN customers c ON o.customer_id = c.id WHERE 1=1");
  add_range_filters(q, "o.order_date", range);
  q.append(" ORDER BY o.order_date DESC, o.id DESC");
  return db::query_filtered_rows<SalesReportRow>(conn, q);
}

Result<std::vector<OrdersReportRow>> get_report_orders(const db::Connection& conn,
                                                       const ReportRange& range,
                                                       const std::optional<std::string>& status) {
  db::FilteredQuery q(
      "SELECT o.id, o.order_number, c.name, o.order_date, o.expected_delivery_date, o.status, "
      "(SELECT COALESCE(SUM(quantity), 0) FROM order_items WHERE order_id = o.id) AS total_items "
      "FROM orders o JOIN customers c ON o.customer_id = c.id WHERE 1=1");
  add_range_filters(q, "o.order_date", range);
  if (status != "ALL") q.text_filter(" AND o.status = ?", status);
  q.append(" ORDER BY o.order_date DESC, o.id DESC");
  return db::query_filtered_rows<OrdersReportRow>(conn, q);
}

Result<std::vector<ItemPopularityRow>> get_report_item_popularity(const db::Connection& conn,
                                                                  const ReportRange& range) {
  // The lines are summed per day, and over all days, by the database
  // (db/maintained_figures.h): all time reads the few totals, a range its
  // days. Both read their rows in name order before the sort, as the
  // grouping over the lines did.
  if (is_all_time(range)) {
    return db::query_rows<ItemPopularityRow>(conn,
                                             "SELECT item_name, service_name, quantity, "
                                             "revenue_cents FROM item_sales_totals ORDER BY "
                                             "quantity DESC");
  }
  db::FilteredQuery q(
      "SELECT item_name, service_name, SUM(quantity), SUM(revenue_cents) FROM item_sales_days "
      "WHERE 1=1");
  add_range_filters(q, "order_date", range);
  q.append(" GROUP BY item_name, service_name ORDER BY SUM(quantity) DESC");
  return db::query_filtered_rows<ItemPopularityRow>(conn, q);
}

}  // namespace qs::reports
