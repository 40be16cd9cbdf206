#include "reports/customer_reports.h"

#include <algorithm>

#include "core/money.h"
#include "db/rows.h"

namespace qs::reports {

Result<std::vector<OutstandingReportRow>> get_report_outstanding(const db::Connection& conn) {
  return db::query_rows<OutstandingReportRow>(
      conn,
      "SELECT c.id, c.name, c.mobile, COUNT(o.id), SUM(o.grand_total), SUM(o.amount_paid), "
      "SUM(o.grand_total) - SUM(o.amount_paid) AS balance "
      "FROM orders o JOIN customers c ON o.customer_id = c.id "
      "WHERE o.status != 'CANCELLED' AND o.grand_total > o.amount_paid "
      "GROUP BY c.id, c.name, c.mobile ORDER BY balance DESC");
}

Result<std::vector<CustomerActivityRow>> get_report_customer_activity(const db::Connection& conn) {
  // The orders are summed per customer in one pass over their covering index
  // and then joined to every customer, instead of one index search per
  // customer: about half the time on 200,000 orders, the same rows. Equal
  // spends list by name. SQLite's integer division truncates toward zero.
  return db::query_rows<CustomerActivityRow>(
      conn,
      "SELECT c.id, c.name, c.mobile, COALESCE(a.orders_count, 0), COALESCE(a.spend, 0) AS spend, "
      "CASE WHEN a.orders_count > 0 THEN a.spend / a.orders_count ELSE 0 END, a.last_order_date "
      "FROM customers c LEFT JOIN (SELECT customer_id, COUNT(*) AS orders_count, "
      "SUM(grand_total) AS spend, MAX(order_date) AS last_order_date FROM orders "
      "WHERE status != 'CANCELLED' GROUP BY customer_id) a ON a.customer_id = c.id "
      "ORDER BY spend DESC, c.name, c.id");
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
