#include "reports/order_reports.h"

#include "db/filtered_query.h"
#include "db/query_value.h"
#include "db/rows.h"
#include "reports/report_page.h"

namespace qs::reports {
namespace {

db::FilteredQuery sales_query(const ReportRange& range) {
  db::FilteredQuery q(
      "SELECT o.id, o.order_number, c.name, o.order_date, o.subtotal, "
      "o.priority_surcharge_amount, o.discount_amount, o.tax_amount, o.delivery_charge, "
      "o.grand_total, o.status, o.payment_status "
      "FROM orders o JOIN customers c ON o.customer_id = c.id WHERE 1=1");
  add_range_filters(q, "o.order_date", range);
  q.append(" ORDER BY o.order_date DESC, o.id DESC");
  return q;
}

// The orders report's filters after "WHERE 1=1" over orders o.
void add_orders_filters(db::FilteredQuery& q, const ReportRange& range,
                        const std::optional<std::string>& status) {
  add_range_filters(q, "o.order_date", range);
  if (status != "ALL") q.text_filter(" AND o.status = ?", status);
}

db::FilteredQuery orders_query(const ReportRange& range, const std::optional<std::string>& status) {
  db::FilteredQuery q(
      "SELECT o.id, o.order_number, c.name, o.order_date, o.expected_delivery_date, o.status, "
      "(SELECT COALESCE(SUM(quantity), 0) FROM order_items WHERE order_id = o.id) AS total_items "
      "FROM orders o JOIN customers c ON o.customer_id = c.id WHERE 1=1");
  add_orders_filters(q, range, status);
  q.append(" ORDER BY o.order_date DESC, o.id DESC");
  return q;
}

// Whether `count` orders are a quarter or more of the shop's (judged by the
// newest id): then one pass over every order or line is quicker than
// reaching each of them through the date index.
Result<bool> large_share_of_orders(const db::Connection& conn, int64_t count) {
  QS_ASSIGN_OR_RETURN(const int64_t newest,
                      db::query_int(conn, "SELECT COALESCE(MAX(id), 0) FROM orders"));
  return count * 4 > newest;
}

}  // namespace

Result<std::vector<SalesReportRow>> get_report_sales(const db::Connection& conn,
                                                     const ReportRange& range) {
  return db::query_filtered_rows<SalesReportRow>(conn, sales_query(range));
}

Result<SalesReportPage> get_report_sales_page(const db::Connection& conn, const ReportRange& range,
                                              int64_t limit, int64_t offset) {
  db::FilteredQuery q = sales_query(range);
  QS_TRY(add_page_window(q, limit, offset));
  SalesReportPage page;
  // Foreign keys hold every order to an existing customer, so the figures
  // read the orders alone. The count reads the date index alone; the sums
  // read the range's orders through it, or ("+" keeps SQLite off the
  // index) every order in one pass when the range holds a large share.
  db::FilteredQuery count("SELECT COUNT(*) FROM orders o WHERE 1=1");
  add_range_filters(count, "o.order_date", range);
  QS_TRY(read_totals(conn, count, {&page.total}));
  QS_ASSIGN_OR_RETURN(const bool large, large_share_of_orders(conn, page.total));
  db::FilteredQuery sums(
      "SELECT COALESCE(SUM(subtotal), 0), COALESCE(SUM(priority_surcharge_amount), 0), "
      "COALESCE(SUM(discount_amount), 0), COALESCE(SUM(tax_amount), 0), "
      "COALESCE(SUM(delivery_charge), 0), COALESCE(SUM(grand_total), 0) FROM orders o WHERE 1=1");
  add_range_filters(sums, large ? "+o.order_date" : "o.order_date", range);
  QS_TRY(read_totals(conn, sums,
                     {&page.subtotal, &page.surcharge_amount, &page.discount_amount,
                      &page.tax_amount, &page.delivery_charge, &page.grand_total}));
  QS_ASSIGN_OR_RETURN(page.rows, db::query_filtered_rows<SalesReportRow>(conn, q));
  return page;
}

Result<std::vector<OrdersReportRow>> get_report_orders(const db::Connection& conn,
                                                       const ReportRange& range,
                                                       const std::optional<std::string>& status) {
  return db::query_filtered_rows<OrdersReportRow>(conn, orders_query(range, status));
}

Result<OrdersReportPage> get_report_orders_page(const db::Connection& conn,
                                                const ReportRange& range,
                                                const std::optional<std::string>& status,
                                                int64_t limit, int64_t offset) {
  db::FilteredQuery q = orders_query(range, status);
  QS_TRY(add_page_window(q, limit, offset));
  OrdersReportPage page;
  db::FilteredQuery count("SELECT COUNT(*) FROM orders o WHERE 1=1");
  add_orders_filters(count, range, status);
  QS_TRY(read_totals(conn, count, {&page.total}));
  // Every line belongs to one order (foreign keys). A range of any status
  // that holds a large share of the orders sums every line less those of
  // the orders outside it, found through the date index, rather than look
  // up the lines of each order inside it.
  QS_ASSIGN_OR_RETURN(const bool large, large_share_of_orders(conn, page.total));
  if (large && (!status || status->empty() || status == "ALL")) {
    int64_t all_lines = 0;
    int64_t outside = 0;
    QS_TRY(read_totals(conn,
                       db::FilteredQuery("SELECT COALESCE(SUM(quantity), 0) FROM order_items"),
                       {&all_lines}));
    db::FilteredQuery outside_lines(
        "SELECT COALESCE(SUM(oi.quantity), 0) FROM orders o JOIN order_items oi ON oi.order_id = "
        "o.id WHERE 0");
    outside_lines.text_filter(" OR o.order_date < ?", range.start_date);
    outside_lines.text_filter(" OR o.order_date > ?", range.end_date);
    QS_TRY(read_totals(conn, outside_lines, {&outside}));
    page.total_items = all_lines - outside;
  } else {
    db::FilteredQuery items(
        "SELECT COALESCE(SUM(oi.quantity), 0) FROM orders o JOIN order_items oi ON oi.order_id = "
        "o.id WHERE 1=1");
    add_orders_filters(items, range, status);
    QS_TRY(read_totals(conn, items, {&page.total_items}));
  }
  QS_ASSIGN_OR_RETURN(page.rows, db::query_filtered_rows<OrdersReportRow>(conn, q));
  return page;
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
