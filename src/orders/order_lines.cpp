/*
 * Prices order lines in memory and then writes them as rows, in two separate steps so that a
 * caller can refuse bad figures before touching the database. The totals from the first step are
 * matched to the lines by position in the second, so both must receive the same list in the same
 * order.
 */
#include "orders/order_lines.h"

#include "core/money.h"
#include "core/stored_values.h"

namespace qs::orders {

Result<PricedLines> price_lines(const std::vector<orders::OrderItemInput>& items) {
  PricedLines priced;
  priced.line_totals.reserve(items.size());
  for (const auto& line : items) {
    if (line.unit_price_cents < 0) return Error{kNegativeUnitPriceText};
    QS_TRY(check_stored_amount("order_items", "quantity", line.quantity));
    QS_TRY(check_stored_amount("order_items", "unit_price", line.unit_price_cents));
    QS_ASSIGN_OR_RETURN(const int64_t total, mul_money(line.quantity, line.unit_price_cents));
    // Quantity and price can each be within bounds while their product is not.
    QS_TRY(check_stored_amount("order_items", "line_total", total));
    // Lines of 2 x 500 and 3 x 250 bring the subtotal to 1000, then 1750. An empty list leaves it
    // at 0.
    QS_ASSIGN_OR_RETURN(priced.subtotal_cents, add_money(priced.subtotal_cents, total));
    priced.line_totals.push_back(total);
  }
  return priced;
}

Status insert_order_lines(db::Connection& conn, int64_t order_id,
                          const std::vector<orders::OrderItemInput>& items,
                          const std::vector<int64_t>& line_totals, const std::string& created_at) {
  QS_ASSIGN_OR_RETURN(auto stmt,
                      db::Statement::prepare(
                          conn,
                          "INSERT INTO order_items (order_id, item_id, item_name, service_id, "
                          "service_name, quantity, unit_price, line_total, created_at) VALUES (?, "
                          "?, ?, ?, ?, ?, ?, ?, ?)"));
  // line_totals needs an entry for each item, as the index is not checked.
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& line = items[i];
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    stmt.reset();
    QS_TRY(stmt.bind_all(order_id, line.item_id, line.item_name, line.service_id, line.service_name,
                         line.quantity, line.unit_price_cents, line_totals[i], created_at));
    QS_TRY(stmt.execute());
  }
  return Status::Ok();
}

}  // namespace qs::orders
