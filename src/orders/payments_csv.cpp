#include "orders/payments_csv.h"

#include "core/csv_text.h"

namespace qs::orders {

Result<std::string> payments_csv(const db::Connection& conn, const PaymentListFilter& filter) {
  std::string csv;
  append_csv_line(csv, {"Order #", "Customer Name", "Payment Date", "Amount", "Method",
                        "Reference #", "Recorded By", "Void Status", "Void Reason"});
  bool any = false;
  QS_TRY(for_each_payment(conn, filter, [&](const PaymentListRow& p) -> Status {
    any = true;
    append_csv_line(
        csv, {p.order_number, p.customer_name, p.payment_date, cents_decimal_text(p.amount_cents),
              p.payment_method, p.reference_number.value_or(""), p.recorded_by_name,
              p.is_void ? "VOIDED" : "VALID", p.void_reason.value_or("")});
    return Status::Ok();
  }));
  if (!any) return Error{kNoPaymentsToExportText};
  return csv;
}

}  // namespace qs::orders
