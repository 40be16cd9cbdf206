// The outstanding list's CSV export, made by the program from its rows: the
// columns, headers and cell texts the outstanding screen gives its export
// (ui/payments/outstandingLogic.ts), in the CSV form of every export
// (core/csv_text.h), so that the page holds none of it.
//
// Thread safety: as the connection.
#pragma once

#include <optional>
#include <string>

#include "core/result.h"
#include "db/database.h"

namespace qs::orders {

// The refusal of an export with no owing customer under its search.
inline constexpr const char* kNoOutstandingToExportText =
    "No outstanding records available to export.";

// The CSV text of every owing customer the search finds, in the list's
// order (for_each_outstanding): the header line, then one line per customer
// (code, name, mobile, opening balance, unpaid orders, total). Fails with
// kNoOutstandingToExportText when there is none, else with the database's
// text. The caller holds a read transaction when the rows must show one state.
Result<std::string> outstanding_csv(const db::Connection& conn,
                                    const std::optional<std::string>& search);

}  // namespace qs::orders
