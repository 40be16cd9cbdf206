/*
 * Turns a report chosen by name into CSV text. report_csv pairs the name with a row type and a
 * source of rows, rows_csv writes the header line and then one line per row through a single
 * CsvPieces, and cell_text renders each field by way of its JSON form. Rows arrive through a
 * callback, and the Status it returns carries a failed cell or a failed write back to whatever
 * walks the rows.
 */
#include "reports/report_csv.h"

#include <array>
#include <span>
#include <vector>

#include "core/json_value.h"
#include "core/json_writer.h"
#include "core/record.h"
#include "reports/customer_reports.h"
#include "reports/logistics_report.h"
#include "reports/money_reports.h"
#include "reports/order_reports.h"

namespace qs::reports {
namespace {

// A field's value as the page's export cell: the field written as JSON and
// read back, as the page reads the row it is sent.
Result<std::string> cell_text(const FieldSpec& field, const void* row) {
  // A fresh writer for each cell keeps the parsed text to exactly one JSON value.
  JsonWriter out;
  field.write(out, row);
  QS_ASSIGN_OR_RETURN(const JsonValue value, parse_json(out.take()));
  switch (value.kind) {
    case JsonValue::Kind::kNull:
      return std::string();
    case JsonValue::Kind::kBool:
      return std::string(value.boolean ? "true" : "false");
    // The key, not the type, decides the form: 12345 under "amount" becomes "123.45", while 12
    // under "total_orders" stays "12".
    case JsonValue::Kind::kInt:
      return is_money_key(field.key) ? cents_decimal_text(value.int_value)
                                     : std::to_string(value.int_value);
    case JsonValue::Kind::kUint:
      return is_money_key(field.key) ? cents_decimal_text(static_cast<int64_t>(value.uint_value))
                                     : std::to_string(value.uint_value);
    case JsonValue::Kind::kString:
      return value.text;
    // A kind without a case above ends the export with an error that names the key, so no cell is
    // silently left blank for it.
    default:
      return Error{"A report cell is not a plain value: " + std::string(field.key)};
  }
}

// The CSV of the rows `for_each` hands over, the header line from the
// record's keys, handed to `take` a piece at a time.
template <class R, class ForEach>
Status rows_csv(const CsvTake& take, ForEach&& for_each) {
  const std::span<const FieldSpec> fields = fields_of<R>();
  // One vector serves the header and then every row. It gets one entry per field here, so the
  // assignments by index below stay in range.
  std::vector<std::string> cells;
  for (const FieldSpec& f : fields) cells.emplace_back(f.key);
  CsvPieces csv(take);
  QS_TRY(csv.line(cells));
  bool any = false;
  // cell_text takes the row as an untyped pointer, so the fields and the row must both belong to
  // R; the shared template parameter ensures it.
  QS_TRY(for_each([&](const R& row) -> Status {
    any = true;
    for (size_t i = 0; i < fields.size(); ++i) {
      QS_ASSIGN_OR_RETURN(cells[i], cell_text(fields[i], &row));
    }
    return csv.line(cells);
  }));
  // Without a row the export ends as an error and finish is never called, even though the header
  // line was already given to `csv`.
  if (!any) return Error{kNoReportDataToExportText};
  return csv.finish();
}

}  // namespace

// Lowers ASCII letters, then looks for the words anywhere in the key, so "Total_Orders" is tested
// as "total_orders" and a word inside a longer one also counts.
bool is_money_key(std::string_view key) {
  std::string k(key);
  for (char& c : k) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  constexpr std::array<std::string_view, 9> kMoneyWords = {
      "cents", "amount", "revenue", "spend", "value", "debit", "credit", "balance", "charge"};
  for (const std::string_view word : kMoneyWords) {
    if (k.find(word) != std::string::npos) return true;
  }
  // The three count keys are excluded by exact match only. A new count such as "total_visits"
  // would be shown as money unless it is added here, and "total_orders_value" has already matched
  // on "value".
  return k.find("total") != std::string::npos && k != "total_orders" && k != "total_items" &&
         k != "total_quantity";
}

Status report_csv(const db::Connection& conn, std::string_view report,
                  const ReportCsvFilters& filters, const CsvTake& take) {
  const ReportRange& range = filters;
  if (report == "sales") {
    // The inner `take` receives rows and hides the outer one, which receives CSV text; the outer
    // one was already passed to rows_csv.
    return rows_csv<SalesReportRow>(take, [&](const db::RowTake<SalesReportRow>& take) {
      return for_each_sale(conn, range, take);
    });
  }
  if (report == "collections") {
    return rows_csv<CollectionsReportRow>(take, [&](const db::RowTake<CollectionsReportRow>& take) {
      return for_each_collection(conn, range, take);
    });
  }
  if (report == "orders") {
    return rows_csv<OrdersReportRow>(take, [&](const db::RowTake<OrdersReportRow>& take) {
      return for_each_report_order(conn, range, filters.status, take);
    });
  }
  if (report == "outstanding") {
    return rows_csv<OutstandingReportRow>(take, [&](const db::RowTake<OutstandingReportRow>& take) {
      return for_each_owing_customer(conn, take);
    });
  }
  if (report == "customer_activity") {
    return rows_csv<CustomerActivityRow>(take, [&](const db::RowTake<CustomerActivityRow>& take) {
      return for_each_customer_activity(conn, take);
    });
  }
  if (report == "customer_statement") {
    // Tested before rows_csv starts, so no header is produced and the dereference in the lambda
    // has a value.
    if (!filters.customer_id) return Error{kNoCustomerChosenText};
    return rows_csv<StatementRow>(take, [&](const db::RowTake<StatementRow>& take) {
      return for_each_statement_row(conn, *filters.customer_id, take);
    });
  }
  if (report == "item_popularity") {
    return rows_csv<ItemPopularityRow>(
        take, [&](const db::RowTake<ItemPopularityRow>& take) -> Status {
          // This source returns a whole vector, so the loop feeds it to the row callback and stops
          // at the first failure.
          QS_ASSIGN_OR_RETURN(const std::vector<ItemPopularityRow> rows,
                              get_report_item_popularity(conn, range));
          for (const ItemPopularityRow& row : rows) QS_TRY(take(row));
          return Status::Ok();
        });
  }
  if (report == "logistics") {
    return rows_csv<LogisticsReportRow>(take, [&](const db::RowTake<LogisticsReportRow>& take) {
      return for_each_logistics_task(conn, range, take);
    });
  }
  if (report == "expense") {
    return rows_csv<ExpenseReportRow>(take, [&](const db::RowTake<ExpenseReportRow>& take) {
      return for_each_expense_row(conn, range, take);
    });
  }
  return Error{"Unknown report: " + std::string(report)};
}

}  // namespace qs::reports
