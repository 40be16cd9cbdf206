#include "reports/customer_reports.h"

#include <algorithm>

#include "core/money.h"
#include "db/rows.h"

namespace qs::reports {

Result<std::vector<OutstandingReportRow>> get_report_outstanding(const db::Connection& conn) {
  // The sums per customer are kept by the database (db/maintained_figures.h);
  // read in customer id order, as the grouping over the orders did, before
  // the sort.
  return db::query_rows<OutstandingReportRow>(
      conn,
      "SELECT c.id, c.name, c.mobile, f.owing_count, f.owing_total_cents, f.owing_paid_cents, "
      "f.owing_total_cents - f.owing_paid_cents AS balance "
      "FROM customer_order_figures f JOIN customers c ON c.id = f.customer_id "
      "WHERE f.owing_count > 0 ORDER BY balance DESC");
}

Result<std::vector<CustomerActivityRow>> get_report_customer_activity(const db::Connection& conn) {
  // Every customer joined to the figures kept per customer
  // (db/maintained_figures.h); one without orders that count has no figures
  // row. Equal spends list by name. SQLite's integer division truncates
  // toward zero.
  return db::query_rows<CustomerActivityRow>(
      conn,
      "SELECT c.id, c.name, c.mobile, COALESCE(f.orders_count, 0), COALESCE(f.spend_cents, 0) AS "
      "spend, CASE WHEN f.orders_count > 0 THEN f.spend_cents / f.orders_count ELSE 0 END, "
      "f.last_order_date FROM customers c LEFT JOIN customer_order_figures f ON f.customer_id = "
      "c.id ORDER BY spend DESC, c.name, c.id");
}

Result<std::vector<StatementRow>> get_report_customer_statement(const db::Connection& conn,
                                                                int64_t customer_id) {
  QS_ASSIGN_OR_RETURN(auto rows, db::query_rows<StatementRow>(
                                     conn,
                                     "SELECT order_date, 'ORDER', order_number, grand_total, 0, 0 "
                                     "FROM orders WHERE customer_id = ?1 AND status != 'CANCELLED' "
                                     "ORDER BY order_date ASC, id ASC",
                                     customer_id));
  QS_ASSIGN_OR_RETURN(
      auto payments,
      db::query_rows<StatementRow>(
          conn,
          "SELECT DATE(p.payment_date), 'PAYMENT', "
          "p.payment_method || ' ' || COALESCE(p.reference_number, ''), 0, p.amount, 0 "
          "FROM payments p JOIN orders o ON p.order_id = o.id "
          // The unary plus keeps the planner on the customer's orders and
          // their payments instead of every payment that is not void.
          "WHERE o.customer_id = ?1 AND +p.is_void = 0 ORDER BY p.payment_date ASC, p.id ASC",
          customer_id));
  rows.insert(rows.end(), std::make_move_iterator(payments.begin()),
              std::make_move_iterator(payments.end()));
  // Stable: on one date the orders, listed first, stay before the payments.
  std::ranges::stable_sort(rows, {}, &StatementRow::date);
  int64_t balance = 0;
  for (StatementRow& row : rows) {
    QS_ASSIGN_OR_RETURN(const int64_t change, sub_money(row.debit, row.credit));
    QS_ASSIGN_OR_RETURN(balance, add_money(balance, change));
    row.running_balance = balance;
  }
  return rows;
}

}  // namespace qs::reports
