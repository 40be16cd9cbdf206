#include "orders/order_queries.h"

#include <string_view>

#include "db/database.h"
#include "db/order_search_index.h"
#include "db/query_value.h"
#include "db/rows.h"

namespace qs::orders {
namespace {

bool given(const std::optional<std::string>& v) { return v && !v->empty(); }

// A search first walks this many of the newest orders (a few milliseconds),
// where a search with many matches fills its page.
constexpr int64_t kNewestOrdersFirst = 20000;

// A search first checks this many of the newest orders against their
// customers as it reads them (well under a millisecond), before reading the
// customers that match, which costs as many customers as the shop has.
constexpr int64_t kNewestOrdersChecked = 2000;

// A search whose candidates number at most this many reads only them: about
// as long as the walk over the newest orders.
constexpr int64_t kMostCandidates = 20000;

}  // namespace

Result<std::vector<OrderListRow>> list_orders(db::Connection& conn, const OrderListFilter& filter,
                                              int64_t limit, int64_t offset) {
  const bool active = given(filter.status) && *filter.status == "ACTIVE";
  // The conditions of every filter but the search, in the order their
  // values are bound.
  std::string conditions;
  std::vector<std::string> values;
  if (given(filter.status) && *filter.status != "ALL") {
    if (active) {
      // The index's own condition, word for word.
      conditions +=
          " AND (o.status IN ('RECEIVED', 'PROCESSING', 'READY') OR o.payment_status IN "
          "('UNPAID', 'PARTIALLY_PAID'))";
    } else {
      conditions += " AND o.status = ?";
      values.push_back(*filter.status);
    }
  }
  if (given(filter.payment_status) && *filter.payment_status != "ALL") {
    conditions += " AND o.payment_status = ?";
    values.push_back(*filter.payment_status);
  }
  if (given(filter.expected_delivery_date)) {
    conditions += " AND o.expected_delivery_date = ?";
    values.push_back(*filter.expected_delivery_date);
  }
  if (given(filter.from_date)) {
    conditions += " AND o.order_date >= ?";
    values.push_back(*filter.from_date);
  }
  if (given(filter.to_date)) {
    conditions += " AND o.order_date <= ?";
    values.push_back(*filter.to_date);
  }
  // Runs the list with `from_where` (the tables and the search's conditions,
  // ending in "WHERE 1=1 ...") and its values, then the filters.
  auto run = [&](std::string_view from_where, const std::vector<std::string>& search_values,
                 std::optional<int64_t> above_id =
                     std::nullopt) -> Result<std::vector<OrderListRow>> {
    std::string sql =
        "SELECT o.id, o.order_number, o.customer_id, c.name, o.order_date, "
        "o.expected_delivery_date, IFNULL(o.priority, 'NORMAL'), IFNULL(o.status, 'RECEIVED'), "
        "IFNULL(o.payment_status, 'UNPAID'), o.grand_total, IFNULL(o.amount_paid, 0) FROM "
        "orders o";
    sql.append(from_where).append(conditions).append(" ORDER BY o.id DESC LIMIT ? OFFSET ?");
    QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
    int index = 0;
    for (const std::string& v : search_values) QS_TRY(stmt.bind(++index, v));
    if (above_id) QS_TRY(stmt.bind(++index, *above_id));
    for (const std::string& v : values) QS_TRY(stmt.bind(++index, v));
    QS_TRY(stmt.bind(++index, limit));
    QS_TRY(stmt.bind(++index, offset));
    return db::collect_rows<OrderListRow>(stmt);
  };

  if (!given(filter.search)) {
    // Without it SQLite gathers every active order from the status indexes
    // and sorts them; the index walks them newest first and stops at the page.
    return run(active ? " INDEXED BY idx_orders_active JOIN customers c ON o.customer_id = c.id "
                        "WHERE 1=1"
                      : " JOIN customers c ON o.customer_id = c.id WHERE 1=1",
               {});
  }
  const std::string pattern = "%" + *filter.search + "%";
  // A pattern longer than SQLite takes fails on the first order it is
  // compared with; the walk keeps that failure as it is.
  const bool pattern_fits = static_cast<int64_t>(pattern.size()) <=
                            sqlite3_limit(conn.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
  const bool paged = limit >= 0 && pattern_fits;
  int64_t newest = 0;
  if (paged) {
    QS_ASSIGN_OR_RETURN(newest, db::query_int(conn, "SELECT COALESCE(MAX(id), 0) FROM orders"));
    // A search with many matches fills its page among the newest orders and
    // stops there. A page filled there is the page of the whole list, since
    // every older order comes after it. CROSS JOIN keeps the orders outer:
    // with a large shop's statistics the planner reads every customer first.
    QS_ASSIGN_OR_RETURN(
        auto rows,
        run(" INDEXED BY idx_orders_search CROSS JOIN customers c ON o.customer_id = c.id "
            "WHERE 1=1 AND (o.order_number LIKE ? OR c.name LIKE ? OR c.mobile LIKE ?) "
            "AND o.id > ?",
            {pattern, pattern, pattern}, newest - kNewestOrdersChecked));
    if (static_cast<int64_t>(rows.size()) >= limit) return rows;
  }
  // The customers that match, read once: each statement below would read
  // the whole customer book again for them.
  QS_ASSIGN_OR_RETURN(const std::string customers,
                      db::query_text(conn,
                                     "SELECT json_group_array(id) FROM customers WHERE name LIKE "
                                     "? OR mobile LIKE ?",
                                     pattern, pattern));
  // The walk: the orders' narrow index newest first, reading an order's row
  // only when its number or customer matches, so the orders that do not are
  // passed over without looking up their customer. Cheap when matches are
  // many (it stops at the page), a pass over every order when there are none.
  auto walk = [&](std::optional<int64_t> above_id) -> Result<std::vector<OrderListRow>> {
    std::string from_where =
        " INDEXED BY idx_orders_search JOIN customers c ON o.customer_id = c.id WHERE 1=1 AND "
        "(o.order_number LIKE ? OR o.customer_id IN (SELECT value FROM json_each(?)))";
    if (above_id) from_where += " AND o.id > ?";
    return run(from_where, {pattern, customers}, above_id);
  };
  if (!paged) return walk(std::nullopt);

  // Then more of the newest orders, through the matching customers.
  QS_ASSIGN_OR_RETURN(auto rows, walk(newest - kNewestOrdersFirst));
  if (static_cast<int64_t>(rows.size()) >= limit) return rows;

  // Then, when the order numbers' index and the matching customers leave
  // few orders to consider, only those, each checked with the search's own
  // condition; else the whole walk.
  QS_ASSIGN_OR_RETURN(const auto numbers,
                      db::order_search_candidates(conn, *filter.search, kMostCandidates));
  if (!numbers) return walk(std::nullopt);
  QS_ASSIGN_OR_RETURN(const int64_t by_customer,
                      db::query_int(conn,
                                    "SELECT COUNT(*) FROM (SELECT 1 FROM orders WHERE customer_id "
                                    "IN (SELECT value FROM json_each(?)) LIMIT ?)",
                                    customers, kMostCandidates + 1));
  if (static_cast<int64_t>(numbers->size()) + by_customer > kMostCandidates) {
    return walk(std::nullopt);
  }
  return run(
      " JOIN customers c ON o.customer_id = c.id WHERE 1=1 AND o.id IN (SELECT value FROM "
      "json_each(?) UNION SELECT id FROM orders WHERE customer_id IN (SELECT value FROM "
      "json_each(?))) AND (o.order_number LIKE ? OR c.name LIKE ? OR c.mobile LIKE ?)",
      {db::json_id_array(*numbers), customers, pattern, pattern, pattern});
}

Result<OrderDetail> get_order_details(db::Connection& conn, int64_t order_id) {
  // The head's columns in field order; is_editable is worked out below.
  QS_ASSIGN_OR_RETURN(
      OrderDetail detail,
      db::query_row<OrderDetail>(
          conn,
          "SELECT o.id, o.order_number, o.customer_id, c.name, c.customer_code, c.mobile, "
          "o.order_date, o.expected_delivery_date, IFNULL(o.priority, 'NORMAL'), "
          "IFNULL(o.pickup_required, 0), IFNULL(o.delivery_required, 0), o.order_notes, "
          "o.garment_instructions, o.subtotal, IFNULL(o.priority_surcharge_pct, 0), "
          "IFNULL(o.priority_surcharge_amount, 0), COALESCE(o.discount_type, 'FIXED'), "
          "IFNULL(o.discount_value, 0), IFNULL(o.discount_amount, 0), IFNULL(o.tax_enabled, 0), "
          "IFNULL(o.tax_rate, 0), IFNULL(o.tax_amount, 0), IFNULL(o.delivery_charge, 0), "
          "o.grand_total, IFNULL(o.amount_paid, 0), IFNULL(o.payment_status, 'UNPAID'), "
          "IFNULL(o.status, 'RECEIVED'), 0, COALESCE(o.surcharge_type, 'PERCENT') FROM orders o "
          "JOIN customers c ON "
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
          "p.reference_number, p.notes, u.name, IFNULL(p.is_void, 0), p.void_reason FROM payments "
          "p LEFT "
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
