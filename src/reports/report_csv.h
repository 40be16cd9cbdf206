// The CSV export of the reports that list rows (every report but profit and
// loss: a row per order, payment, task, customer, item or expense), made by
// the program from their rows as the reports screen makes it from the same rows
// (ui/reports/reportCsv.ts): the row's keys as headers in its order, a
// money key's cents as units with two decimals, another number as it
// stands, a missing value empty, in the CSV form of every export
// (core/csv_text.h), so that a report of any length is written without the
// page holding it, or the program holding more than a piece of it.
//
// Thread safety: as the connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/csv_text.h"
#include "core/result.h"
#include "db/database.h"
#include "reports/report_range.h"

namespace qs::reports {

// The refusal of an export with no row under its filters.
inline constexpr const char* kNoReportDataToExportText = "No report data available to export.";

// Whether a row's key holds money in cents, as the page decides it: the key
// names cents, an amount, revenue, spend, a value, a debit, a credit, a
// balance or a charge, or a total that is not a count of orders, items or
// quantity.
bool is_money_key(std::string_view key);

// The refusal of a customer's statement with no customer chosen.
inline constexpr const char* kNoCustomerChosenText = "Please select a customer first.";

// A report's filters as the screen gives them: the range (sales,
// collections, orders, item popularity, logistics, expense), the orders
// report's status, and the customer of a statement. A report ignores the
// filters it does not take.
struct ReportCsvFilters : ReportRange {
  std::optional<std::string> status;
  std::optional<int64_t> customer_id;
};

// Hands `take` the CSV text of the report `report` ("sales", "collections",
// "orders", "outstanding", "customer_activity", "customer_statement",
// "item_popularity", "logistics", "expense") under `filters`, a piece at a
// time (CsvPieces), its rows in the report's order. Fails with "Unknown
// report: <report>" for another name, kNoCustomerChosenText for a statement
// without a customer, kNoReportDataToExportText when there is no row, each
// before anything is handed on, else with the database's or `take`'s text.
// The caller holds a read transaction when the rows must show one state.
Status report_csv(const db::Connection& conn, std::string_view report,
                  const ReportCsvFilters& filters, const CsvTake& take);

}  // namespace qs::reports
