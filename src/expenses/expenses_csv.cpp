/*
 * Turns the filtered expense list into CSV: for_each_expense reads a row, the lambda makes it one
 * line, and CsvPieces passes the text on to `take`.
 */
#include "expenses/expenses_csv.h"

namespace qs::expenses {

Status expenses_csv(const db::Connection& conn, const ExpenseFilter& filter, const CsvTake& take) {
  CsvPieces csv(take);
  QS_TRY(csv.line({"Expense Date", "Category", "Description", "Amount", "Payment Method",
                   "Reference", "Notes", "Status", "Recorded By", "Void Reason"}));
  bool any = false;
  QS_TRY(for_each_expense(conn, filter, [&](const Expense& e) -> Status {
    any = true;
    // The ten cells must keep the order of the ten headers above; absent texts become empty cells.
    return csv.line({e.expense_date, e.category_name.value_or("Uncategorized"),
                     e.description.value_or(""), cents_decimal_text(e.amount),
                     e.payment_method.value_or(""), e.reference.value_or(""), e.notes.value_or(""),
                     e.is_void != 0 ? "VOIDED" : "ACTIVE", e.created_by_name.value_or(""),
                     e.void_reason.value_or("")});
  }));
  // Known only after the whole list was read, as rows are not counted beforehand.
  if (!any) return Error{kNoExpensesToExportText};
  return csv.finish();
}

}  // namespace qs::expenses
