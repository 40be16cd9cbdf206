// The outstanding list's CSV export, made by the program from its rows: the
// columns, headers and cell texts the outstanding screen gives its export
// (ui/payments/outstandingLogic.ts), in the CSV form of every export
// (core/csv_text.h), so that the page holds none of it and the program a
// piece of it at a time.
//
// Thread safety: as the connection.
#pragma once

#include <optional>
#include <string>

#include "core/csv_text.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::orders {

// The refusal of an export with no owing customer under its search.
inline constexpr const char* kNoOutstandingToExportText =
    "No outstanding records available to export.";

// Hands `take` the CSV text of every owing customer the search finds, a
// piece at a time (CsvPieces), in the list's order (for_each_outstanding):
// the header line, then one line per customer (code, name, mobile, opening
// balance, unpaid orders, total). Fails with kNoOutstandingToExportText when
// there is none, before anything is handed on, else with the database's or
// `take`'s text. The caller holds a read transaction when the rows must show
// one state.
Status outstanding_csv(const db::Connection& conn, const std::optional<std::string>& search,
                       const CsvTake& take);

}  // namespace qs::orders
