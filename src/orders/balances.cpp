#include "orders/balances.h"

#include "core/money.h"
#include "db/database.h"
#include "db/rows.h"

namespace qs::orders {

Result<std::vector<OutstandingCustomer>> get_outstanding(db::Connection& conn) {
  // The total is summed here, checked, in the last column's place.
  QS_ASSIGN_OR_RETURN(
      auto rows,
      db::query_rows<OutstandingCustomer>(
          conn,
          "SELECT id, customer_code, name, mobile, opening_balance_cents, "
          "order_outstanding_cents, 0 FROM (SELECT c.id, c.customer_code, c.name, c.mobile, "
          "COALESCE((SELECT SUM(t.amount) FROM customer_account_transactions t WHERE "
          "t.customer_id = c.id), 0) AS opening_balance_cents, "
          "COALESCE((SELECT SUM(o.grand_total - o.amount_paid) FROM orders o WHERE o.customer_id "
          "= c.id AND o.status != 'CANCELLED'), 0) AS order_outstanding_cents FROM customers c) "
          "WHERE opening_balance_cents > 0 OR order_outstanding_cents > 0 ORDER BY name ASC"));
  for (OutstandingCustomer& r : rows) {
    QS_ASSIGN_OR_RETURN(r.total_outstanding_cents,
                        add_money(r.opening_balance_cents, r.order_outstanding_cents));
  }
  return rows;
}

}  // namespace qs::orders
