/*
 * Writes the outstanding list as CSV by passing each customer from for_each_outstanding through
 * one CsvPieces to the caller's callback.
 */
#include "orders/outstanding_csv.h"

#include "orders/balances.h"

namespace qs::orders {

Status outstanding_csv(const db::Connection& conn, const std::optional<std::string>& search,
                       const CsvTake& take) {
  CsvPieces csv(take);
  QS_TRY(csv.line({"Customer Code", "Customer Name", "Mobile", "Opening Balance",
                   "Unpaid Orders Outstanding", "Total Outstanding"}));
  // The header line goes to csv before the search has found anyone, so this flag is what tells an
  // empty list from a filled one.
  bool any = false;
  QS_TRY(for_each_outstanding(
      conn,
      [&](const OutstandingCustomer& c) -> Status {
        any = true;
        return csv.line({c.customer_code, c.name, c.mobile,
                         cents_decimal_text(c.opening_balance_cents),
                         cents_decimal_text(c.order_outstanding_cents),
                         cents_decimal_text(c.total_outstanding_cents)});
      },
      search));
  if (!any) return Error{kNoOutstandingToExportText};
  return csv.finish();
}

}  // namespace qs::orders
