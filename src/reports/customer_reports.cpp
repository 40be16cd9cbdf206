#include "reports/customer_reports.h"

#include "core/money.h"
#include "db/filtered_query.h"

namespace qs::reports {
namespace {

// Reads the next row of `stmt` into `row`; false after the last.
Result<bool> next_row(db::Statement& stmt, StatementRow& row) {
  QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
  if (has_row) QS_TRY(db::read_row(stmt, row));
  return has_row;
}

}  // namespace

Status for_each_owing_customer(const db::Connection& conn,
                               const db::RowTake<OutstandingReportRow>& take) {
  // The sums per customer are kept by the database (db/maintained_figures.h);
  // read in customer id order, as the grouping over the orders did, before
  // the sort.
  return db::for_each_filtered_row<OutstandingReportRow>(
      conn,
      db::FilteredQuery(
          "SELECT c.id, c.name, c.mobile, f.owing_count, f.owing_total_cents, f.owing_paid_cents, "
          "f.owing_total_cents - f.owing_paid_cents AS balance "
          "FROM customer_order_figures f JOIN customers c ON c.id = f.customer_id "
          "WHERE f.owing_count > 0 ORDER BY balance DESC"),
      take);
}

Status for_each_customer_activity(const db::Connection& conn,
                                  const db::RowTake<CustomerActivityRow>& take) {
  // Every customer joined to the figures kept per customer
  // (db/maintained_figures.h); one without orders that count has no figures
  // row. Equal spends list by name. SQLite's integer division truncates
  // toward zero.
  return db::for_each_filtered_row<CustomerActivityRow>(
      conn,
      db::FilteredQuery(
          "SELECT c.id, c.name, c.mobile, COALESCE(f.orders_count, 0), COALESCE(f.spend_cents, "
          "0) AS spend, CASE WHEN f.orders_count > 0 THEN f.spend_cents / f.orders_count ELSE 0 "
          "END, f.last_order_date FROM customers c LEFT JOIN customer_order_figures f ON "
          "f.customer_id = c.id ORDER BY spend DESC, c.name, c.id"),
      take);
}

Status for_each_statement_row(const db::Connection& conn, int64_t customer_id,
                              const db::RowTake<StatementRow>& take) {
  // The orders and the payments each come in date order from a statement
  // of their own, and are merged as they step.
  QS_ASSIGN_OR_RETURN(
      auto orders,
      db::Statement::prepare(conn,
                             "SELECT order_date, 'ORDER', order_number, grand_total, 0, 0 "
                             "FROM orders WHERE customer_id = ?1 AND status != 'CANCELLED' "
                             "ORDER BY order_date ASC, id ASC"));
  QS_TRY(orders.bind(1, customer_id));
  // One calendar date's payments keep the order of their stored date text;
  // a date with no reading, which a shop may keep (db/stored_value_mending.h),
  // shows as it stands.
  QS_ASSIGN_OR_RETURN(
      auto payments,
      db::Statement::prepare(
          conn,
          "SELECT COALESCE(DATE(p.payment_date), p.payment_date) AS day, 'PAYMENT', "
          "p.payment_method || ' ' || COALESCE(p.reference_number, ''), 0, p.amount, 0 "
          "FROM payments p JOIN orders o ON p.order_id = o.id "
          // The unary plus keeps the planner on the customer's orders and
          // their payments instead of every payment that is not void.
          "WHERE o.customer_id = ?1 AND +p.is_void = 0 ORDER BY day ASC, p.payment_date ASC, "
          "p.id ASC"));
  QS_TRY(payments.bind(1, customer_id));
  StatementRow order;
  StatementRow payment;
  QS_ASSIGN_OR_RETURN(bool has_order, next_row(orders, order));
  QS_ASSIGN_OR_RETURN(bool has_payment, next_row(payments, payment));
  int64_t balance = 0;
  while (has_order || has_payment) {
    // On one date the orders come first.
    const bool order_first = has_order && (!has_payment || order.date <= payment.date);
    StatementRow& row = order_first ? order : payment;
    QS_ASSIGN_OR_RETURN(const int64_t change, sub_money(row.debit, row.credit));
    QS_ASSIGN_OR_RETURN(balance, add_money(balance, change));
    row.running_balance = balance;
    QS_TRY(take(row));
    if (order_first) {
      QS_ASSIGN_OR_RETURN(has_order, next_row(orders, order));
    } else {
      QS_ASSIGN_OR_RETURN(has_payment, next_row(payments, payment));
    }
  }
  return Status::Ok();
}

}  // namespace qs::reports
