// Reports over orders and their lines: sales, orders, item popularity. Each
// reads with the caller's connection (inside its read transaction), answers
// every row or the first failure (SQLite's text, or the strict column
// reader's text for a value of another type, e.g. NULL in a text column),
// never a partial list.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"
#include "db/rows.h"
#include "reports/report_range.h"

namespace qs::reports {

// One order of the sales report; money in cents.
struct SalesReportRow {
  int64_t id = 0;
  std::string order_number;
  std::string customer_name;
  std::string order_date;
  int64_t subtotal = 0;
  int64_t surcharge_amount = 0;
  int64_t discount_amount = 0;
  int64_t tax_amount = 0;
  int64_t delivery_charge = 0;
  int64_t grand_total = 0;
  std::string status;
  std::string payment_status;
};
constexpr auto describe_record(std::type_identity<SalesReportRow>) {
  using R = SalesReportRow;
  return record<R>(
      "SalesReportRow", field<&R::id>("id"), field<&R::order_number>("order_number"),
      field<&R::customer_name>("customer_name"), field<&R::order_date>("order_date"),
      field<&R::subtotal>("subtotal"), field<&R::surcharge_amount>("surcharge_amount"),
      field<&R::discount_amount>("discount_amount"), field<&R::tax_amount>("tax_amount"),
      field<&R::delivery_charge>("delivery_charge"), field<&R::grand_total>("grand_total"),
      field<&R::status>("status"), field<&R::payment_status>("payment_status"));
}

// One order of the orders report with the quantity of its lines.
struct OrdersReportRow {
  int64_t id = 0;
  std::string order_number;
  std::string customer_name;
  std::string order_date;
  std::optional<std::string> expected_delivery_date;
  std::string status;
  int64_t total_items = 0;
};
constexpr auto describe_record(std::type_identity<OrdersReportRow>) {
  using R = OrdersReportRow;
  return record<R>("OrdersReportRow", field<&R::id>("id"), field<&R::order_number>("order_number"),
                   field<&R::customer_name>("customer_name"), field<&R::order_date>("order_date"),
                   field<&R::expected_delivery_date>("expected_delivery_date"),
                   field<&R::status>("status"), field<&R::total_items>("total_items"));
}

// One item and service as the order lines name them.
struct ItemPopularityRow {
  std::string item_name;
  std::string service_name;
  int64_t total_quantity = 0;
  int64_t total_revenue = 0;
};
constexpr auto describe_record(std::type_identity<ItemPopularityRow>) {
  using R = ItemPopularityRow;
  return record<R>("ItemPopularityRow", field<&R::item_name>("item_name"),
                   field<&R::service_name>("service_name"),
                   field<&R::total_quantity>("total_quantity"),
                   field<&R::total_revenue>("total_revenue"));
}

// One page of the sales report: its rows, how many orders the range holds,
// and the sums of their money columns (named as the rows name them).
struct SalesReportPage {
  std::vector<SalesReportRow> rows;
  int64_t total = 0;
  int64_t subtotal = 0;
  int64_t surcharge_amount = 0;
  int64_t discount_amount = 0;
  int64_t tax_amount = 0;
  int64_t delivery_charge = 0;
  int64_t grand_total = 0;
};
constexpr auto describe_record(std::type_identity<SalesReportPage>) {
  using R = SalesReportPage;
  return record<R>(
      "SalesReportPage", field<&R::rows>("rows"), field<&R::total>("total"),
      field<&R::subtotal>("subtotal"), field<&R::surcharge_amount>("surcharge_amount"),
      field<&R::discount_amount>("discount_amount"), field<&R::tax_amount>("tax_amount"),
      field<&R::delivery_charge>("delivery_charge"), field<&R::grand_total>("grand_total"));
}

// One page of the orders report: its rows, how many orders the filters find
// and the quantity of all their lines.
struct OrdersReportPage {
  std::vector<OrdersReportRow> rows;
  int64_t total = 0;
  int64_t total_items = 0;
};
constexpr auto describe_record(std::type_identity<OrdersReportPage>) {
  using R = OrdersReportPage;
  return record<R>("OrdersReportPage", field<&R::rows>("rows"), field<&R::total>("total"),
                   field<&R::total_items>("total_items"));
}

// Hands `take` the orders of every status (cancelled ones too) whose order
// date is in the range, newest date first, then the higher id first, as
// the date index gives them: nothing holds the report whole. Stops at the
// first failure, of `take` or of the reading, with its text.
Status for_each_sale(const db::Connection& conn, const ReportRange& range,
                     const db::RowTake<SalesReportRow>& take);

// `limit` rows from `offset` on of the same list, with its count and sums.
// Fails with check_page_window's texts (orders/list_page.h) for a bad
// window, else as the whole report does.
Result<SalesReportPage> get_report_sales_page(const db::Connection& conn, const ReportRange& range,
                                              int64_t limit, int64_t offset);

// Hands `take` the orders in the range, like the sales report, of the
// given status unless the status is absent, empty or exactly "ALL" ("all"
// looks for the status "all"); as for_each_sale does. A status held by
// more than kMostRowsSorted orders of the range is found on the walk of
// the date index, a rarer one by its own index and sorted.
Status for_each_report_order(const db::Connection& conn, const ReportRange& range,
                             const std::optional<std::string>& status,
                             const db::RowTake<OrdersReportRow>& take);

// `limit` rows from `offset` on of the same list, with its count and item
// quantity. Fails as get_report_sales_page does.
Result<OrdersReportPage> get_report_orders_page(const db::Connection& conn,
                                                const ReportRange& range,
                                                const std::optional<std::string>& status,
                                                int64_t limit, int64_t offset);

// The lines of the range's orders that are not cancelled, per item name and
// service name, most ordered quantity first.
Result<std::vector<ItemPopularityRow>> get_report_item_popularity(const db::Connection& conn,
                                                                  const ReportRange& range);

}  // namespace qs::reports
