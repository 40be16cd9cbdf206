// The payment register's CSV export, made by the program from the
// register's rows: the columns, headers and cell texts the payments screen
// gives its export (ui/payments/paymentLogic.ts), in the CSV form of every
// export (core/csv_text.h), so that a register of any size is written
// without the page holding it, or the program holding more than a piece.
//
// Thread safety: as the connection.
#pragma once

#include <string>

#include "core/csv_text.h"
#include "core/result.h"
#include "db/database.h"
#include "orders/payments.h"

namespace qs::orders {

// The refusal of an export with no payment under its filter.
inline constexpr const char* kNoPaymentsToExportText = "No payments available to export.";

// Hands `take` the CSV text of every payment under `filter`, a piece at a
// time (CsvPieces), void ones included, in the register's order
// (for_each_payment): the header line, then one line per payment (order
// number, customer, payment date, amount, method, reference, recorded by,
// "VALID" or "VOIDED", void reason). Fails with kNoPaymentsToExportText when
// there is none, before anything is handed on, else with the database's or
// `take`'s text. The caller holds a read transaction when the rows must show
// one state.
Status payments_csv(const db::Connection& conn, const PaymentListFilter& filter,
                    const CsvTake& take);

}  // namespace qs::orders
