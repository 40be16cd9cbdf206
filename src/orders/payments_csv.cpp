/*
 * Turns the payment walk into CSV text: each row that for_each_payment delivers becomes one line
 * in csv, which passes the text on to `take`.
 */
#include "orders/payments_csv.h"

namespace qs::orders {

Status payments_csv(const db::Connection& conn, const PaymentListFilter& filter,
                    const CsvTake& take) {
  CsvPieces csv(take);
  QS_TRY(csv.line({"Order #", "Customer Name", "Payment Date", "Amount", "Method", "Reference #",
                   "Recorded By", "Void Status", "Void Reason"}));
  bool any = false;
  QS_TRY(for_each_payment(conn, filter, [&](const PaymentListRow& p) -> Status {
    any = true;
    return csv.line({p.order_number, p.customer_name, p.payment_date,
                     cents_decimal_text(p.amount_cents), p.payment_method,
                     p.reference_number.value_or(""), p.recorded_by_name,
                     p.is_void ? "VOIDED" : "VALID", p.void_reason.value_or("")});
  }));
  // The header line is already in csv, so only `any` tells an empty register; returning here
  // leaves finish() uncalled.
  if (!any) return Error{kNoPaymentsToExportText};
  return csv.finish();
}

}  // namespace qs::orders
