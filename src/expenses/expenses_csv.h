// The expenses screen's CSV export, made by the program from its rows: the
// columns, headers and cell texts the screen gives its export
// (ui/expenses/expenseLogic.ts), in the CSV form of every export
// (core/csv_text.h), so that years of expenses are written without the page
// building them or the program holding more than a piece of them.
//
// Thread safety: as the connection.
#pragma once

#include "core/csv_text.h"
#include "core/result.h"
#include "db/database.h"
#include "expenses/expenses.h"

namespace qs::expenses {

// The refusal of an export with no expense under its filters.
inline constexpr const char* kNoExpensesToExportText = "No expenses available to export.";

// Hands `take` the CSV text of every expense the filter finds, a piece at a
// time (CsvPieces), in the list's order (for_each_expense): the header line,
// then one line per expense (date, category or "Uncategorized", description,
// amount in units, payment method, reference, notes, "VOIDED" or "ACTIVE",
// who recorded it, the void's reason). Fails with kNoExpensesToExportText
// when there is none, before anything is handed on, else with the
// database's or `take`'s text. The caller holds a read transaction when the
// rows must show one state.
Status expenses_csv(const db::Connection& conn, const ExpenseFilter& filter, const CsvTake& take);

}  // namespace qs::expenses
