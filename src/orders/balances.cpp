#include "orders/balances.h"

#include "core/money.h"
#include "db/database.h"
#include "db/rows.h"

namespace qs::orders {

Result<std::vector<OutstandingCustomer>> get_outstanding(db::Connection& conn) {
  // The order balances come from the figures kept per customer
  // (db/maintained_figures.h); the opening balances are summed in one pass.
  // The total is summed here, checked, in the last column's place.
  QS_ASSIGN_OR_RETURN(
      auto rows,
      db::query_rows<OutstandingCustomer>(
          conn,
          "SELECT id, customer_code, name, mobile, opening_balance_cents, "
          "order_outstanding_cents, 0 FROM (SELECT c.id, c.customer_code, c.name, c.mobile, "
          "COALESCE(t.amount, 0) AS opening_balance_cents, COALESCE(f.spend_cents - "
          "f.paid_cents, 0) AS order_outstanding_cents FROM customers c LEFT JOIN "
          "customer_order_figures f ON f.customer_id = c.id LEFT JOIN (SELECT customer_id, "
          "SUM(amount) AS amount FROM customer_account_transactions GROUP BY customer_id) t ON "
          "t.customer_id = c.id) WHERE opening_balance_cents > 0 OR order_outstanding_cents > 0 "
          "ORDER BY name ASC"));
  for (OutstandingCustomer& r : rows) {
    QS_ASSIGN_OR_RETURN(r.total_outstanding_cents,
                        add_money(r.opening_balance_cents, r.order_outstanding_cents));
  }
  return rows;
}

}  // namespace qs::orders
