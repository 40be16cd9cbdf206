#include "orders/order_items.h"

#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "db/audit_log.h"
#include "db/database.h"
#include "orders/financials.h"
#include "orders/order_lines.h"
#include "orders/payment_ledger.h"

namespace qs::orders {

Status update_order_items(db::Connection& conn, int64_t order_id, int64_t user_id,
                          const std::vector<orders::OrderItemInput>& items) {
  QS_ASSIGN_OR_RETURN(auto order,
                      db::Statement::prepare(conn,
                                             "SELECT status, priority_surcharge_pct, "
                                             "discount_type, discount_value, tax_enabled, "
                                             "tax_rate, delivery_charge, amount_paid, "
                                             "surcharge_type FROM orders WHERE id = ?"));
  QS_TRY(order.bind(1, order_id));
  QS_TRY(order.step_row());
  QS_ASSIGN_OR_RETURN(const std::string status, order.get_text(0));
  if (status == "CANCELLED") return Error{kCancelledOrderEditText};

  QS_ASSIGN_OR_RETURN(const PricedLines priced, price_lines(items));
  OrderCalculationInput calc;
  calc.subtotal_cents = priced.subtotal_cents;
  QS_ASSIGN_OR_RETURN(calc.surcharge_basis_points, order.get_int(1));
  calc.surcharge_value = calc.surcharge_basis_points;
  QS_ASSIGN_OR_RETURN(const auto discount_type, order.get_optional_text(2));
  calc.discount_type = discount_type.value_or("FIXED");
  QS_ASSIGN_OR_RETURN(calc.discount_value, order.get_int(3));
  QS_ASSIGN_OR_RETURN(calc.tax_enabled, order.get_bool(4));
  QS_ASSIGN_OR_RETURN(calc.tax_rate_basis_points, order.get_int(5));
  QS_ASSIGN_OR_RETURN(calc.delivery_charge_cents, order.get_int(6));
  QS_ASSIGN_OR_RETURN(const int64_t amount_paid, order.get_int(7));
  // Orders made before the surcharge type was kept are priced as rates.
  QS_ASSIGN_OR_RETURN(const auto surcharge_type, order.get_optional_text(8));
  calc.surcharge_type = surcharge_type.value_or("PERCENT");
  order.reset();
  QS_ASSIGN_OR_RETURN(const OrderFinancials fin, calculate_financials(calc));
  const std::string_view payment_status =
      payment_status_after_item_edit(amount_paid, fin.grand_total_cents);

  const std::string now = format_rfc3339_utc(now_utc());
  QS_TRY(db::execute(conn, "DELETE FROM order_items WHERE order_id = ?", order_id));
  QS_TRY(insert_order_lines(conn, order_id, items, priced.line_totals, now));
  QS_TRY(db::execute(conn,
                     "UPDATE orders SET subtotal = ?, priority_surcharge_amount = ?, "
                     "discount_amount = ?, tax_amount = ?, grand_total = ?, payment_status = ?, "
                     "updated_at = ? WHERE id = ?",
                     fin.subtotal_cents, fin.surcharge_cents, fin.discount_cents, fin.tax_cents,
                     fin.grand_total_cents, payment_status, now, order_id));
  const nlohmann::ordered_json details{{"order_id", order_id},
                                       {"new_grand_total", fin.grand_total_cents},
                                       {"item_count", items.size()}};
  QS_TRY(write_audit_row(conn, "ORDER_UPDATED", "ORDER", order_id, user_id, details, now));
  return Status::Ok();
}

}  // namespace qs::orders
