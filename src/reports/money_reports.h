// Reports of money in and out: collections, expenses, profit and loss. Same
// reading rules as order_reports.h.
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

// One payment that is not void, with its order's number and customer.
struct CollectionsReportRow {
  int64_t id = 0;
  std::string payment_date;  // as stored
  std::string payment_method;
  std::string order_number;
  std::string customer_name;
  std::optional<std::string> reference_number;
  int64_t amount_cents = 0;
};
constexpr auto describe_record(std::type_identity<CollectionsReportRow>) {
  using R = CollectionsReportRow;
  return record<R>(
      "CollectionsReportRow", field<&R::id>("id"), field<&R::payment_date>("payment_date"),
      field<&R::payment_method>("payment_method"), field<&R::order_number>("order_number"),
      field<&R::customer_name>("customer_name"), field<&R::reference_number>("reference_number"),
      field<&R::amount_cents>("amount_cents"));
}

// One page of the collections report: its rows, how many payments the range
// holds and the sum of their amounts.
struct CollectionsReportPage {
  std::vector<CollectionsReportRow> rows;
  int64_t total = 0;
  int64_t total_cents = 0;
};
constexpr auto describe_record(std::type_identity<CollectionsReportPage>) {
  using R = CollectionsReportPage;
  return record<R>("CollectionsReportPage", field<&R::rows>("rows"), field<&R::total>("total"),
                   field<&R::total_cents>("total_cents"));
}

// One expense that has a category; `is_void` is the stored 0 or 1.
struct ExpenseReportRow {
  int64_t id = 0;
  std::string expense_date;
  std::string category_name;
  std::optional<std::string> description;
  int64_t amount = 0;
  std::optional<std::string> payment_method;
  std::optional<std::string> reference;
  int64_t is_void = 0;
};
constexpr auto describe_record(std::type_identity<ExpenseReportRow>) {
  using R = ExpenseReportRow;
  return record<R>("ExpenseReportRow", field<&R::id>("id"), field<&R::expense_date>("expense_date"),
                   field<&R::category_name>("category_name"), field<&R::description>("description"),
                   field<&R::amount>("amount"), field<&R::payment_method>("payment_method"),
                   field<&R::reference>("reference"), field<&R::is_void>("is_void"));
}

struct ProfitLoss {
  int64_t gross_sales = 0;
  int64_t total_expenses = 0;
  int64_t net_profit = 0;  // negative for a loss
};
constexpr auto describe_record(std::type_identity<ProfitLoss>) {
  using R = ProfitLoss;
  return record<R>("ProfitLoss", field<&R::gross_sales>("gross_sales"),
                   field<&R::total_expenses>("total_expenses"),
                   field<&R::net_profit>("net_profit"));
}

// Hands `take` the payments that are not void, on orders of any status,
// whose calendar date (SQLite's DATE() of the stored text) is in the range;
// the customer is the order's. Newest stored date text first, then the
// higher id: a range of more than kMostRowsSorted payments as the stored
// date's index gives them, a smaller one sorted. Nothing holds the report
// whole. Stops at the first failure, of `take` or of the reading, with its
// text.
Status for_each_collection(const db::Connection& conn, const ReportRange& range,
                           const db::RowTake<CollectionsReportRow>& take);

// `limit` rows from `offset` on of the same list, with its count and sum.
// Fails with check_page_window's texts (orders/list_page.h) for a bad
// window, else as the whole report does.
Result<CollectionsReportPage> get_report_collections_page(const db::Connection& conn,
                                                          const ReportRange& range, int64_t limit,
                                                          int64_t offset);

// Hands `take` the expenses with a category (void ones included) dated in
// the range, newest date first, then the higher id, as the date index gives
// them. Expenses without a category are left out. Stops as
// for_each_collection does.
Status for_each_expense_row(const db::Connection& conn, const ReportRange& range,
                            const db::RowTake<ExpenseReportRow>& take);

// The grand totals of the range's orders that are not cancelled, the amounts
// of the range's expenses that are not void (with a category or without),
// and their difference. Fails with kAmountsTooLargeText when the difference
// leaves the 64-bit range.
Result<ProfitLoss> get_report_profit_loss(const db::Connection& conn, const ReportRange& range);

}  // namespace qs::reports
