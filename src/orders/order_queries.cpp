#include "orders/order_queries.h"

#include "db/database.h"

namespace qs::orders {
namespace {

bool given(const std::optional<std::string>& v) { return v && !v->empty(); }

Result<OrderListRow> map_list_row(const db::Statement& s) {
  OrderListRow r;
  QS_ASSIGN_OR_RETURN(r.id, s.get_int(0));
  QS_ASSIGN_OR_RETURN(r.order_number, s.get_text(1));
  QS_ASSIGN_OR_RETURN(r.customer_id, s.get_int(2));
  QS_ASSIGN_OR_RETURN(r.customer_name, s.get_text(3));
  QS_ASSIGN_OR_RETURN(r.order_date, s.get_text(4));
  QS_ASSIGN_OR_RETURN(r.expected_delivery_date, s.get_optional_text(5));
  QS_ASSIGN_OR_RETURN(r.priority, s.get_text(6));
  QS_ASSIGN_OR_RETURN(r.status, s.get_text(7));
  QS_ASSIGN_OR_RETURN(r.payment_status, s.get_text(8));
  QS_ASSIGN_OR_RETURN(r.grand_total_cents, s.get_int(9));
  QS_ASSIGN_OR_RETURN(r.amount_paid_cents, s.get_int(10));
  return r;
}

Result<OrderDetail> map_detail_head(const db::Statement& s) {
  OrderDetail d;
  QS_ASSIGN_OR_RETURN(d.id, s.get_int(0));
  QS_ASSIGN_OR_RETURN(d.order_number, s.get_text(1));
  QS_ASSIGN_OR_RETURN(d.customer_id, s.get_int(2));
  QS_ASSIGN_OR_RETURN(d.customer_name, s.get_text(3));
  QS_ASSIGN_OR_RETURN(d.customer_code, s.get_text(4));
  QS_ASSIGN_OR_RETURN(d.customer_mobile, s.get_text(5));
  QS_ASSIGN_OR_RETURN(d.order_date, s.get_text(6));
  QS_ASSIGN_OR_RETURN(d.expected_delivery_date, s.get_optional_text(7));
  QS_ASSIGN_OR_RETURN(d.priority, s.get_text(8));
  QS_ASSIGN_OR_RETURN(d.pickup_required, s.get_bool(9));
  QS_ASSIGN_OR_RETURN(d.delivery_required, s.get_bool(10));
  QS_ASSIGN_OR_RETURN(d.order_notes, s.get_optional_text(11));
  QS_ASSIGN_OR_RETURN(d.garment_instructions, s.get_optional_text(12));
  QS_ASSIGN_OR_RETURN(d.subtotal_cents, s.get_int(13));
  QS_ASSIGN_OR_RETURN(d.priority_surcharge_pct, s.get_int(14));
  QS_ASSIGN_OR_RETURN(d.priority_surcharge_amount_cents, s.get_int(15));
  QS_ASSIGN_OR_RETURN(const auto discount_type, s.get_optional_text(16));
  d.discount_type = discount_type.value_or("FIXED");
  QS_ASSIGN_OR_RETURN(d.discount_value, s.get_int(17));
  QS_ASSIGN_OR_RETURN(d.discount_amount_cents, s.get_int(18));
  QS_ASSIGN_OR_RETURN(d.tax_enabled, s.get_bool(19));
  QS_ASSIGN_OR_RETURN(d.tax_rate_basis_points, s.get_int(20));
  QS_ASSIGN_OR_RETURN(d.tax_amount_cents, s.get_int(21));
  QS_ASSIGN_OR_RETURN(d.delivery_charge_cents, s.get_int(22));
  QS_ASSIGN_OR_RETURN(d.grand_total_cents, s.get_int(23));
  QS_ASSIGN_OR_RETURN(d.amount_paid_cents, s.get_int(24));
  QS_ASSIGN_OR_RETURN(d.payment_status, s.get_text(25));
  QS_ASSIGN_OR_RETURN(d.status, s.get_text(26));
  QS_ASSIGN_OR_RETURN(const auto surcharge_type, s.get_optional_text(27));
  d.surcharge_type = surcharge_type.value_or("PERCENT");
  return d;
}

// Runs `sql` with the order id and maps every row with `map`.
template <typename Row, typename Map>
Result<std::vector<Row>> read_children(const db::Connection& conn, const char* sql,
                                       int64_t order_id, Map map) {
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  QS_TRY(stmt.bind(1, order_id));
  std::vector<Row> out;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) break;
    QS_ASSIGN_OR_RETURN(auto row, map(stmt));
    out.push_back(std::move(row));
  }
  return out;
}

Result<OrderItemRow> map_item_row(const db::Statement& s) {
  OrderItemRow r;
  QS_ASSIGN_OR_RETURN(r.id, s.get_int(0));
  QS_ASSIGN_OR_RETURN(r.item_id, s.get_optional_int(1));
  QS_ASSIGN_OR_RETURN(r.item_name, s.get_text(2));
  QS_ASSIGN_OR_RETURN(r.service_id, s.get_optional_int(3));
  QS_ASSIGN_OR_RETURN(r.service_name, s.get_text(4));
  QS_ASSIGN_OR_RETURN(r.quantity, s.get_int(5));
  QS_ASSIGN_OR_RETURN(r.unit_price_cents, s.get_int(6));
  QS_ASSIGN_OR_RETURN(r.line_total_cents, s.get_int(7));
  return r;
}

Result<OrderPaymentEntry> map_payment_entry(const db::Statement& s) {
  OrderPaymentEntry r;
  QS_ASSIGN_OR_RETURN(r.id, s.get_int(0));
  QS_ASSIGN_OR_RETURN(r.payment_date, s.get_text(1));
  QS_ASSIGN_OR_RETURN(r.payment_timestamp, s.get_text(2));
  QS_ASSIGN_OR_RETURN(r.amount_cents, s.get_int(3));
  QS_ASSIGN_OR_RETURN(r.payment_method, s.get_text(4));
  QS_ASSIGN_OR_RETURN(r.reference_number, s.get_optional_text(5));
  QS_ASSIGN_OR_RETURN(r.notes, s.get_optional_text(6));
  QS_ASSIGN_OR_RETURN(r.recorded_by_name, s.get_optional_text(7));
  QS_ASSIGN_OR_RETURN(r.is_void, s.get_bool(8));
  QS_ASSIGN_OR_RETURN(r.void_reason, s.get_optional_text(9));
  return r;
}

Result<StatusHistoryEntry> map_history_entry(const db::Statement& s) {
  StatusHistoryEntry r;
  QS_ASSIGN_OR_RETURN(r.id, s.get_int(0));
  QS_ASSIGN_OR_RETURN(r.previous_status, s.get_optional_text(1));
  QS_ASSIGN_OR_RETURN(r.new_status, s.get_text(2));
  QS_ASSIGN_OR_RETURN(r.changed_by_name, s.get_optional_text(3));
  QS_ASSIGN_OR_RETURN(r.notes, s.get_optional_text(4));
  QS_ASSIGN_OR_RETURN(r.changed_at, s.get_text(5));
  return r;
}

}  // namespace

Result<std::vector<OrderListRow>> list_orders(db::Connection& conn, const OrderListFilter& filter,
                                              int64_t limit, int64_t offset) {
  std::string sql =
      "SELECT o.id, o.order_number, o.customer_id, c.name, o.order_date, "
      "o.expected_delivery_date, o.priority, o.status, o.payment_status, o.grand_total, "
      "o.amount_paid FROM orders o JOIN customers c ON o.customer_id = c.id WHERE 1=1";
  std::vector<std::string> params;
  if (given(filter.search)) {
    sql += " AND (o.order_number LIKE ? OR c.name LIKE ? OR c.mobile LIKE ?)";
    const std::string pattern = "%" + *filter.search + "%";
    params.insert(params.end(), 3, pattern);
  }
  if (given(filter.status) && *filter.status != "ALL") {
    if (*filter.status == "ACTIVE") {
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
  std::vector<OrderListRow> out;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) break;
    QS_ASSIGN_OR_RETURN(auto row, map_list_row(stmt));
    out.push_back(std::move(row));
  }
  return out;
}

Result<OrderDetail> get_order_details(db::Connection& conn, int64_t order_id) {
  QS_ASSIGN_OR_RETURN(
      auto head,
      db::Statement::prepare(
          conn,
          "SELECT o.id, o.order_number, o.customer_id, c.name, c.customer_code, c.mobile, "
          "o.order_date, o.expected_delivery_date, o.priority, o.pickup_required, "
          "o.delivery_required, o.order_notes, o.garment_instructions, o.subtotal, "
          "o.priority_surcharge_pct, o.priority_surcharge_amount, o.discount_type, "
          "o.discount_value, o.discount_amount, o.tax_enabled, o.tax_rate, o.tax_amount, "
          "o.delivery_charge, o.grand_total, o.amount_paid, o.payment_status, o.status, "
          "o.surcharge_type FROM "
          "orders o JOIN customers c ON o.customer_id = c.id WHERE o.id = ?"));
  QS_TRY(head.bind(1, order_id));
  QS_TRY(head.step_row());
  QS_ASSIGN_OR_RETURN(OrderDetail detail, map_detail_head(head));

  QS_ASSIGN_OR_RETURN(detail.items,
                      read_children<OrderItemRow>(
                          conn,
                          "SELECT id, item_id, item_name, service_id, service_name, quantity, "
                          "unit_price, line_total FROM order_items WHERE order_id = ? ORDER BY "
                          "id ASC",
                          order_id, map_item_row));
  QS_ASSIGN_OR_RETURN(detail.payments,
                      read_children<OrderPaymentEntry>(
                          conn,
                          "SELECT p.id, p.payment_date, p.payment_timestamp, p.amount, "
                          "p.payment_method, p.reference_number, p.notes, u.name, p.is_void, "
                          "p.void_reason FROM payments p LEFT JOIN users u ON p.recorded_by = "
                          "u.id WHERE p.order_id = ? ORDER BY p.id ASC",
                          order_id, map_payment_entry));
  QS_ASSIGN_OR_RETURN(detail.status_history,
                      read_children<StatusHistoryEntry>(
                          conn,
                          "SELECT h.id, h.previous_status, h.new_status, u.name, h.notes, "
                          "h.changed_at FROM order_status_history h LEFT JOIN users u ON "
                          "h.changed_by = u.id WHERE h.order_id = ? ORDER BY h.id ASC",
                          order_id, map_history_entry));
  bool has_valid_payment = false;
  for (const auto& p : detail.payments) has_valid_payment = has_valid_payment || !p.is_void;
  detail.is_editable = detail.status == "RECEIVED" && !has_valid_payment;
  return detail;
}

}  // namespace qs::orders
