#include "orders/outstanding_csv.h"

#include "core/csv_text.h"
#include "orders/balances.h"

namespace qs::orders {

Result<std::string> outstanding_csv(const db::Connection& conn,
                                    const std::optional<std::string>& search) {
  std::string csv;
  append_csv_line(csv, {"Customer Code", "Customer Name", "Mobile", "Opening Balance",
                        "Unpaid Orders Outstanding", "Total Outstanding"});
  bool any = false;
  QS_TRY(for_each_outstanding(
      conn,
      [&](const OutstandingCustomer& c) -> Status {
        any = true;
        append_csv_line(
            csv, {c.customer_code, c.name, c.mobile, cents_decimal_text(c.opening_balance_cents),
                  cents_decimal_text(c.order_outstanding_cents),
                  cents_decimal_text(c.total_outstanding_cents)});
        return Status::Ok();
      },
      search));
  if (!any) return Error{kNoOutstandingToExportText};
  return csv;
}

}  // namespace qs::orders
