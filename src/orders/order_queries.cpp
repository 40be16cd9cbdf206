#include "orders/order_queries.h"

#include "db/database.h"
#include "db/rows.h"

namespace qs::orders {
namespace {

bool given(const std::optional<std::string>& v) { return v && !v->empty(); }

}  // namespace

Result<std::vector<OrderListRow>> list_orders(db::Connection& conn, const OrderListFilter& filter,
                                              int64_t limit, int64_t offset) {
  const bool active = given(filter.status) && *filter.status == "ACTIVE";
  std::string sql =
      "SELECT o.id, o.order_number, o.customer_id, c.name, o.order_date, "
      "o.expected_delivery_date, o.priority, o.status, o.payment_status, o.grand_total, "
      "o.amount_paid FROM orders o";
  // Without it SQLite gathers every active order from the status indexes and
  // sorts them; the index walks them newest first and stops at the page. A
  // search walks its own narrow index instead, newest first, and reads an
  // order's row only when its number or customer matches: a search that
  // matches nothing no longer reads every order.
  if (given(filter.search)) {
    sql += " INDEXED BY idx_orders_search";
  } else if (active) {
    sql += " INDEXED BY idx_orders_active";
  }
  sql += " JOIN customers c ON o.customer_id = c.id WHERE 1=1";
  std::vector<std::string> params;
  if (given(filter.search)) {
    // The customers that match are gathered once, so the orders that do not
    // match are passed over without looking up their customer.
    sql +=
        " AND (o.order_number LIKE ? OR o.customer_id IN (SELECT id FROM customers WHERE name "
        "LIKE ? OR mobile LIKE ?))";
    const std::string pattern = "%" + *filter.search + "%";
    params.insert(params.end(), 3, pattern);
  }
  if (given(filter.status) && *filter.status != "ALL") {
    if (active) {
      // The index's own condition, word for word.
      sql +=
          " AND (o.status IN ('RECEIVED', 'PROCESSING', 'READY') OR o.payment_status IN "
          "('UNPAID', 'PARTIALLY_PAID'))";
    } else {
      sql += " AND o.status = ?";
      params.push_back(*filter.status);
    }
  }
  if (given(filter.payment_status) && *filter.payment_status != "ALL") {
    sql += " AND o.payment_status = ?";
    params.push_back(*filter.payment_status);
  }
  if (given(filter.expected_delivery_date)) {
    sql += " AND o.expected_delivery_date = ?";
    params.push_back(*filter.expected_delivery_date);
  }
  if (given(filter.from_date)) {
    sql += " AND o.order_date >= ?";
    params.push_back(*filter.from_date);
  }
  if (given(filter.to_date)) {
    sql += " AND o.order_date <= ?";
    params.push_back(*filter.to_date);
  }
  sql += " ORDER BY o.id DESC LIMIT ? OFFSET ?";

  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  int index = 0;
  for (const std::string& p : params) QS_TRY(stmt.bind(++index, p));
  QS_TRY(stmt.bind(++index, limit));
  QS_TRY(stmt.bind(++index, offset));
  return db::collect_rows<OrderListRow>(stmt);
}

Result<OrderDetail> get_order_details(db::Connection& conn, int64_t order_id) {
  // The head's columns in field order; is_editable is worked out below.
  QS_ASSIGN_OR_RETURN(
      OrderDetail detail,
      db::query_row<OrderDetail>(
          conn,
          "SELECT o.id, o.order_number, o.customer_id, c.name, c.customer_code, c.mobile, "
          "o.order_date, o.expected_delivery_date, o.priority, o.pickup_required, "
          "o.delivery_required, o.order_notes, o.garment_instructions, o.subtotal, "
          "o.priority_surcharge_pct, o.priority_surcharge_amount, COALESCE(o.discount_type, "
          "'FIXED'), o.discount_value, o.discount_amount, o.tax_enabled, o.tax_rate, "
          "o.tax_amount, o.delivery_charge, o.grand_total, o.amount_paid, o.payment_status, "
          "o.status, 0, COALESCE(o.surcharge_type, 'PERCENT') FROM orders o JOIN customers c ON "
          "o.customer_id = c.id WHERE o.id = ?",
          order_id));
  QS_ASSIGN_OR_RETURN(detail.items, db::query_rows<OrderItemRow>(
                                        conn,
                                        "SELECT id, item_id, item_name, service_id, service_name, "
                                        "quantity, unit_price, line_total FROM order_items WHERE "
                                        "order_id = ? ORDER BY id ASC",
                                        order_id));
  QS_ASSIGN_OR_RETURN(
      detail.payments,
      db::query_rows<OrderPaymentEntry>(
          conn,
          "SELECT p.id, p.payment_date, p.payment_timestamp, p.amount, p.payment_method, "
          "p.reference_number, p.notes, u.name, p.is_void, p.void_reason FROM payments p LEFT "
          "JOIN users u ON p.recorded_by = u.id WHERE p.order_id = ? ORDER BY p.id ASC",
          order_id));
  QS_ASSIGN_OR_RETURN(
      detail.status_history,
      db::query_rows<StatusHistoryEntry>(
          conn,
          "SELECT h.id, h.previous_status, h.new_status, u.name, h.notes, h.changed_at FROM "
          "order_status_history h LEFT JOIN users u ON h.changed_by = u.id WHERE h.order_id = ? "
          "ORDER BY h.id ASC",
          order_id));
  bool has_valid_payment = false;
  for (const auto& p : detail.payments) has_valid_payment = has_valid_payment || !p.is_void;
  detail.is_editable = detail.status == "RECEIVED" && !has_valid_payment;
  return detail;
}

}  // namespace qs::orders
