#include "customers/customer.h"

#include "core/money.h"
#include "db/rows.h"

namespace qs::customers {
namespace {

constexpr const char* kOpeningBalanceSql =
    "COALESCE((SELECT SUM(amount) FROM customer_account_transactions WHERE customer_id = c.id), "
    "0)";
constexpr const char* kOrderOutstandingSql =
    "COALESCE((SELECT SUM(grand_total - amount_paid) FROM orders WHERE customer_id = c.id AND "
    "status != 'CANCELLED'), 0)";

// The select of one customer per row, in the record's field order. The
// outstanding column holds the order outstanding only: add_opening_balances
// adds the opening balance with checked arithmetic, so a sum beyond 64 bits
// is refused instead of turning into a floating-point value.
std::string customer_select() {
  std::string sql =
      "SELECT c.id, c.customer_code, c.name, c.mobile, c.alternate_mobile, c.email, c.address, "
      "c.area, IFNULL(c.customer_type, 'Regular'), c.notes, IFNULL(c.is_system, 0), "
      "IFNULL(c.is_active, 1), ";
  sql += kOpeningBalanceSql;
  sql += ", ";
  sql += kOrderOutstandingSql;
  sql += ", c.created_at FROM customers c";
  return sql;
}

Status add_opening_balance(Customer& c) {
  QS_ASSIGN_OR_RETURN(c.outstanding_balance_cents,
                      add_money(c.opening_balance_cents, c.outstanding_balance_cents));
  return Status::Ok();
}

}  // namespace

Result<std::vector<Customer>> query_customers(const db::Connection& conn,
                                              const CustomerQuery& query) {
  std::string sql = customer_select() + " WHERE c.is_system = 0";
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
  // Parameter 1 is bound even without a search so the statement always
  // takes three parameters.
  QS_ASSIGN_OR_RETURN(
      auto list,
      db::query_rows<Customer>(conn, sql, query.search ? "%" + *query.search + "%" : std::string(),
                               query.limit.value_or(50), query.offset.value_or(0)));
  for (Customer& c : list) QS_TRY(add_opening_balance(c));
  return list;
}

Result<Customer> find_customer(const db::Connection& conn, int64_t id) {
  QS_ASSIGN_OR_RETURN(auto c,
                      db::query_row<Customer>(conn, customer_select() + " WHERE c.id = ?", id));
  QS_TRY(add_opening_balance(c));
  return c;
}

}  // namespace qs::customers
