/*
 * Replaces every line of an order and recomputes its money from the terms stored on the order row.
 * The terms are read first, then the new lines are priced and the resulting figures checked, all
 * before the first write. After that the old lines are deleted, the new ones inserted, the order's
 * totals updated and an audit row added. A failure during these writes is only returned, so the
 * caller must roll back its transaction to get the old lines back.
 */
#include "orders/order_items.h"

#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "db/audit_log.h"
#include "db/database.h"
#include "db/rows.h"
#include "orders/financials.h"
#include "orders/order_lines.h"
#include "orders/payment_ledger.h"

namespace qs::orders {
namespace {

// The terms an order was made under, which an item edit keeps.
struct EditTerms {
  std::string status;
  int64_t surcharge_figure = 0;  // basis points, or cents under a FIXED surcharge
  std::optional<std::string> discount_type;
  int64_t discount_value = 0;
  bool tax_enabled = false;
  int64_t tax_rate_basis_points = 0;
  int64_t delivery_charge_cents = 0;
  int64_t amount_paid_cents = 0;
  std::optional<std::string> surcharge_type;  // absent on orders made before it was kept
};
// The fields must stay in the order of the SELECT columns in update_order_items, whose IFNULL
// expressions do not carry these names.
constexpr auto describe_record(std::type_identity<EditTerms>) {
  using R = EditTerms;
  return record<R>(
      "EditTerms", field<&R::status>("status"),
      field<&R::surcharge_figure>("priority_surcharge_pct"),
      field<&R::discount_type>("discount_type"), field<&R::discount_value>("discount_value"),
      field<&R::tax_enabled>("tax_enabled"), field<&R::tax_rate_basis_points>("tax_rate"),
      field<&R::delivery_charge_cents>("delivery_charge"),
      field<&R::amount_paid_cents>("amount_paid"), field<&R::surcharge_type>("surcharge_type"));
}

}  // namespace

Status update_order_items(db::Connection& conn, int64_t order_id, int64_t user_id,
                          const std::vector<orders::OrderItemInput>& items) {
  // IFNULL covers the fields that cannot be absent; the two type columns stay nullable and get
  // their defaults below.
  QS_ASSIGN_OR_RETURN(
      const EditTerms terms,
      db::query_row<EditTerms>(
          conn,
          "SELECT IFNULL(status, 'RECEIVED'), IFNULL(priority_surcharge_pct, 0), "
          "discount_type, IFNULL(discount_value, 0), IFNULL(tax_enabled, 0), "
          "IFNULL(tax_rate, 0), IFNULL(delivery_charge, 0), IFNULL(amount_paid, 0), "
          "surcharge_type FROM orders WHERE id = ?",
          order_id));
  // Only this status blocks an edit; the is_editable flag of the order details is not consulted.
  if (terms.status == "CANCELLED") return Error{kCancelledOrderEditText};

  QS_ASSIGN_OR_RETURN(const PricedLines priced, price_lines(items));
  OrderCalculationInput calc;
  calc.subtotal_cents = priced.subtotal_cents;
  // The one stored figure fills both fields, and surcharge_type tells which applies: 500 is 5% as
  // a rate but 5.00 as a fixed amount.
  calc.surcharge_basis_points = terms.surcharge_figure;
  calc.surcharge_value = terms.surcharge_figure;
  calc.discount_type = terms.discount_type.value_or("FIXED");
  calc.discount_value = terms.discount_value;
  calc.tax_enabled = terms.tax_enabled;
  calc.tax_rate_basis_points = terms.tax_rate_basis_points;
  calc.delivery_charge_cents = terms.delivery_charge_cents;
  // Orders made before the surcharge type was kept are priced as rates.
  calc.surcharge_type = terms.surcharge_type.value_or("PERCENT");
  QS_ASSIGN_OR_RETURN(const OrderFinancials fin, calculate_financials(calc));
  QS_TRY(check_stored_figures(calc, fin));
  // The amount paid stays as it was while the total moves: 1000 paid against 1000 no longer covers
  // a new total of 1500.
  const std::string_view payment_status =
      payment_status_after_item_edit(terms.amount_paid_cents, fin.grand_total_cents);

  const std::string now = format_rfc3339_utc(now_utc());
  // Has to precede the insert, since it matches by order id and would remove the new lines too.
  QS_TRY(db::execute(conn, "DELETE FROM order_items WHERE order_id = ?", order_id));
  QS_TRY(insert_order_lines(conn, order_id, items, priced.line_totals, now));
  // Writes only computed figures. The rates, discount terms, delivery charge and amount paid stay
  // untouched, so a later edit starts from the same terms.
  QS_TRY(db::execute(conn,
                     "UPDATE orders SET subtotal = ?, priority_surcharge_amount = ?, "
                     "discount_amount = ?, tax_amount = ?, grand_total = ?, payment_status = ?, "
                     "updated_at = ? WHERE id = ?",
                     fin.subtotal_cents, fin.surcharge_cents, fin.discount_cents, fin.tax_cents,
                     fin.grand_total_cents, payment_status, now, order_id));
  // item_count counts lines, not pieces: one line of 5 shirts counts as 1.
  const nlohmann::ordered_json details{{"order_id", order_id},
                                       {"new_grand_total", fin.grand_total_cents},
                                       {"item_count", items.size()}};
  QS_TRY(write_audit_row(conn, "ORDER_UPDATED", "ORDER", order_id, user_id, details, now));
  return Status::Ok();
}

}  // namespace qs::orders
