#include "reports/order_reports.h"

#include "db/filtered_query.h"
#include "db/query_value.h"
#include "db/range_figures.h"
#include "db/rows.h"
#include "reports/report_page.h"

namespace qs::reports {
namespace {

db::FilteredQuery sales_query(const ReportRange& range) {
  db::FilteredQuery q(
      "SELECT o.id, o.order_number, c.name, o.order_date, o.subtotal, "
      "IFNULL(o.priority_surcharge_amount, 0), IFNULL(o.discount_amount, 0), "
      "IFNULL(o.tax_amount, 0), IFNULL(o.delivery_charge, 0), o.grand_total, "
      "IFNULL(o.status, 'RECEIVED'), IFNULL(o.payment_status, 'UNPAID') "
      "FROM orders o JOIN customers c ON o.customer_id = c.id WHERE 1=1");
  add_range_filters(q, "o.order_date", range);
  q.append(" ORDER BY o.order_date DESC, o.id DESC");
  return q;
}

// The orders report's status filter after "WHERE 1=1" over orders o, or
// over their figures under the same alias.
void add_status_filter(db::FilteredQuery& q, const std::optional<std::string>& status) {
  if (status != "ALL") q.text_filter(" AND o.status = ?", status);
}

// `from`: the orders as "orders o", read by whichever index SQLite picks,
// walked by the date index, walked by the index of dates and statuses
// (which holds the status, so an order of another status is passed over
// without reading its row; the orders of one date are then sorted by id),
// or read by the status index.
constexpr std::string_view kOrdersPicked = "orders o";
constexpr std::string_view kOrdersByDate = "orders o INDEXED BY idx_orders_date";
constexpr std::string_view kOrdersByDateAndStatus = "orders o INDEXED BY idx_orders_date_totals";
constexpr std::string_view kOrdersByStatus = "orders o INDEXED BY idx_orders_status";

db::FilteredQuery orders_query(const ReportRange& range, const std::optional<std::string>& status,
                               std::string_view from = kOrdersPicked) {
  db::FilteredQuery q(
      "SELECT o.id, o.order_number, c.name, o.order_date, o.expected_delivery_date, "
      "IFNULL(o.status, 'RECEIVED'), "
      "(SELECT COALESCE(SUM(quantity), 0) FROM order_items WHERE order_id = o.id) AS total_items "
      "FROM " +
      std::string(from) + " JOIN customers c ON o.customer_id = c.id WHERE 1=1");
  add_range_filters(q, "o.order_date", range);
  add_status_filter(q, status);
  q.append(" ORDER BY o.order_date DESC, o.id DESC");
  return q;
}

// The figures kept per order date and status, per month and status, and
// per status over all dates (db/maintained_figures.h), under the orders
// report's filters: a range costs its whole months and the days of the
// months at its ends, not its orders. `sums` are SUMs over the figures'
// columns.
db::FilteredQuery day_figures(std::string_view sums, const ReportRange& range,
                              const std::optional<std::string>& status) {
  if (is_all_time(range)) {
    db::FilteredQuery q("SELECT " + std::string(sums) + " FROM order_total_figures o WHERE 1=1");
    add_status_filter(q, status);
    return q;
  }
  constexpr db::DayAndMonthFigures kOrderFigures = {"o", "order_day_figures", "o.order_date",
                                                    "order_month_figures", "o.month"};
  db::FilteredQuery q = db::figures_in_range(
      kOrderFigures, "SELECT " + std::string(sums) + " FROM (",
      "orders_count, subtotal_cents, surcharge_cents, discount_cents, tax_cents, delivery_cents, "
      "total_cents, items_quantity",
      range.start_date, range.end_date,
      [&status](db::FilteredQuery& part) { add_status_filter(part, status); });
  q.append(")");
  return q;
}

}  // namespace

Status for_each_sale(const db::Connection& conn, const ReportRange& range,
                     const db::RowTake<SalesReportRow>& take) {
  return db::for_each_filtered_row<SalesReportRow>(conn, sales_query(range), take);
}

Result<SalesReportPage> get_report_sales_page(const db::Connection& conn, const ReportRange& range,
                                              int64_t limit, int64_t offset) {
  db::FilteredQuery q = sales_query(range);
  QS_TRY(add_page_window(q, limit, offset));
  SalesReportPage page;
  // Every order counts, whatever its status.
  QS_TRY(read_totals(conn,
                     day_figures("COALESCE(SUM(orders_count), 0), COALESCE(SUM(subtotal_cents), "
                                 "0), COALESCE(SUM(surcharge_cents), 0), "
                                 "COALESCE(SUM(discount_cents), 0), COALESCE(SUM(tax_cents), 0), "
                                 "COALESCE(SUM(delivery_cents), 0), COALESCE(SUM(total_cents), 0)",
                                 range, "ALL"),
                     {&page.total, &page.subtotal, &page.surcharge_amount, &page.discount_amount,
                      &page.tax_amount, &page.delivery_charge, &page.grand_total}));
  QS_ASSIGN_OR_RETURN(page.rows, db::query_filtered_rows<SalesReportRow>(conn, q));
  return page;
}

Status for_each_report_order(const db::Connection& conn, const ReportRange& range,
                             const std::optional<std::string>& status,
                             const db::RowTake<OrdersReportRow>& take) {
  // Every status: the date index gives the range's orders in the report's
  // order.
  const bool one_status = status && !status->empty() && *status != "ALL";
  if (!one_status) {
    return db::for_each_filtered_row<OrdersReportRow>(
        conn, orders_query(range, status, kOrdersByDate), take);
  }
  // One status: the figures count first. The index of dates and statuses
  // walks the range's orders of every status. The status index reads that
  // status's orders of every date, to be sorted: taken only when they are
  // fewer than the range's and few enough to sort (for a common status,
  // most orders end completed, the sort would hold most of the shop's
  // orders).
  constexpr std::string_view kCount = "COALESCE(SUM(orders_count), 0)";
  int64_t found = 0;
  QS_TRY(read_totals(conn, day_figures(kCount, range, status), {&found}));
  if (found == 0) return Status::Ok();
  std::string_view from = kOrdersByDateAndStatus;
  if (found <= kMostRowsSorted) {
    int64_t of_status = 0;
    int64_t in_range = 0;
    QS_TRY(read_totals(conn, day_figures(kCount, {}, status), {&of_status}));
    QS_TRY(read_totals(conn, day_figures(kCount, range, "ALL"), {&in_range}));
    if (of_status < in_range) from = kOrdersByStatus;
  }
  return db::for_each_filtered_row<OrdersReportRow>(conn, orders_query(range, status, from), take);
}

Result<OrdersReportPage> get_report_orders_page(const db::Connection& conn,
                                                const ReportRange& range,
                                                const std::optional<std::string>& status,
                                                int64_t limit, int64_t offset) {
  db::FilteredQuery q = orders_query(range, status);
  QS_TRY(add_page_window(q, limit, offset));
  OrdersReportPage page;
  QS_TRY(read_totals(conn,
                     day_figures("COALESCE(SUM(orders_count), 0), COALESCE(SUM(items_quantity), 0)",
                                 range, status),
                     {&page.total, &page.total_items}));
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
