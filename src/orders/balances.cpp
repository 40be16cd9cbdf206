#include "orders/balances.h"

#include "core/money.h"
#include "db/database.h"

namespace qs::orders {

Result<std::vector<OutstandingCustomer>> get_outstanding(db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(
      auto stmt,
      db::Statement::prepare(
          conn,
          "SELECT id, customer_code, name, mobile, opening_balance_cents, order_outstanding_cents "
          "FROM (SELECT c.id, c.customer_code, c.name, c.mobile, "
          "COALESCE((SELECT SUM(t.amount) FROM customer_account_transactions t WHERE "
          "t.customer_id = c.id), 0) AS opening_balance_cents, "
          "COALESCE((SELECT SUM(o.grand_total - o.amount_paid) FROM orders o WHERE o.customer_id "
          "= c.id AND o.status != 'CANCELLED'), 0) AS order_outstanding_cents FROM customers c) "
          "WHERE opening_balance_cents > 0 OR order_outstanding_cents > 0 ORDER BY name ASC"));
  std::vector<OutstandingCustomer> out;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) break;
    OutstandingCustomer r;
    QS_ASSIGN_OR_RETURN(r.customer_id, stmt.get_int(0));
    QS_ASSIGN_OR_RETURN(r.customer_code, stmt.get_text(1));
    QS_ASSIGN_OR_RETURN(r.name, stmt.get_text(2));
    QS_ASSIGN_OR_RETURN(r.mobile, stmt.get_text(3));
    QS_ASSIGN_OR_RETURN(r.opening_balance_cents, stmt.get_int(4));
    QS_ASSIGN_OR_RETURN(r.order_outstanding_cents, stmt.get_int(5));
    QS_ASSIGN_OR_RETURN(r.total_outstanding_cents,
                        add_money(r.opening_balance_cents, r.order_outstanding_cents));
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace qs::orders
