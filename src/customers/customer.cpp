#include "customers/customer.h"

#include "core/money.h"

namespace qs::customers {
namespace {

constexpr const char* kOpeningBalanceSql =
    "COALESCE((SELECT SUM(amount) FROM customer_account_transactions WHERE customer_id = c.id), "
    "0)";
constexpr const char* kOrderOutstandingSql =
    "COALESCE((SELECT SUM(grand_total - amount_paid) FROM orders WHERE customer_id = c.id AND "
    "status != 'CANCELLED'), 0)";

}  // namespace

Result<Customer> map_customer_row(const db::Statement& row) {
  Customer c;
  QS_ASSIGN_OR_RETURN(c.id, row.get_int(0));
  QS_ASSIGN_OR_RETURN(c.customer_code, row.get_text(1));
  QS_ASSIGN_OR_RETURN(c.name, row.get_text(2));
  QS_ASSIGN_OR_RETURN(c.mobile, row.get_text(3));
  QS_ASSIGN_OR_RETURN(c.alternate_mobile, row.get_optional_text(4));
  QS_ASSIGN_OR_RETURN(c.email, row.get_optional_text(5));
  QS_ASSIGN_OR_RETURN(c.address, row.get_optional_text(6));
  QS_ASSIGN_OR_RETURN(c.area, row.get_optional_text(7));
  QS_ASSIGN_OR_RETURN(c.customer_type, row.get_text(8));
  QS_ASSIGN_OR_RETURN(c.notes, row.get_optional_text(9));
  QS_ASSIGN_OR_RETURN(c.is_system, row.get_bool(10));
  QS_ASSIGN_OR_RETURN(c.is_active, row.get_bool(11));
  QS_ASSIGN_OR_RETURN(c.created_at, row.get_text(12));
  QS_ASSIGN_OR_RETURN(c.opening_balance_cents, row.get_int(13));
  QS_ASSIGN_OR_RETURN(const int64_t order_outstanding, row.get_int(14));
  QS_ASSIGN_OR_RETURN(c.outstanding_balance_cents,
                      add_money(c.opening_balance_cents, order_outstanding));
  return c;
}

Result<std::vector<Customer>> query_customers(const db::Connection& conn,
                                              const CustomerQuery& query) {
  std::string sql =
      "SELECT c.id, c.customer_code, c.name, c.mobile, c.alternate_mobile, c.email, c.address, "
      "c.area, c.customer_type, c.notes, c.is_system, c.is_active, c.created_at, ";
  sql += kOpeningBalanceSql;
  sql += " AS opening_balance_cents, ";
  sql += kOrderOutstandingSql;
  sql += " AS order_outstanding_cents FROM customers c WHERE c.is_system = 0";
  if (query.active_only) sql += " AND c.is_active = 1";
  if (query.search) sql += " AND (c.name LIKE ?1 OR c.mobile LIKE ?1 OR c.customer_code LIKE ?1)";
  if (query.has_outstanding) {
    sql += " AND (";
    sql += kOrderOutstandingSql;
    sql += " > 0 OR ";
    sql += kOpeningBalanceSql;
    sql += " > 0)";
  }
  sql += " ORDER BY c.name ASC LIMIT ?2 OFFSET ?3";

  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  // Parameter 1 is bound even without a search so the statement always
  // takes three parameters.
  QS_TRY(stmt.bind(1, query.search ? "%" + *query.search + "%" : std::string()));
  QS_TRY(stmt.bind(2, query.limit.value_or(50)));
  QS_TRY(stmt.bind(3, query.offset.value_or(0)));
  std::vector<Customer> out;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) break;
    QS_ASSIGN_OR_RETURN(auto customer, map_customer_row(stmt));
    out.push_back(std::move(customer));
  }
  return out;
}

}  // namespace qs::customers
