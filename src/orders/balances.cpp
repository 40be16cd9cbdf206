#include "orders/balances.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/money.h"
#include "db/database.h"
#include "db/rows.h"
#include "orders/list_page.h"

namespace qs::orders {
namespace {

// The owing customers with their balances, the total left at 0 for the
// caller to sum checked. The order balances come from the figures kept per
// customer (db/maintained_figures.h); the opening balances are summed in one
// pass.
constexpr std::string_view kOwingSql =
    "SELECT id, customer_code, name, mobile, opening_balance_cents, "
    "order_outstanding_cents, 0 FROM (SELECT c.id, c.customer_code, c.name, c.mobile, "
    "COALESCE(t.amount, 0) AS opening_balance_cents, COALESCE(f.spend_cents - "
    "f.paid_cents, 0) AS order_outstanding_cents FROM customers c LEFT JOIN "
    "customer_order_figures f ON f.customer_id = c.id LEFT JOIN (SELECT customer_id, "
    "SUM(amount) AS amount FROM customer_account_transactions GROUP BY customer_id) t ON "
    "t.customer_id = c.id) WHERE (opening_balance_cents > 0 OR order_outstanding_cents > 0)";

// Names before ids, so customers of the same name keep one order in every read.
constexpr std::string_view kListOrder = "name ASC, id ASC";

// The page's sorts, each an ORDER BY head over kOwingSql's columns.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kSorts = {{
    {"name_asc", "lower(name) ASC"},
    {"name_desc", "lower(name) DESC"},
    {"opening_asc", "opening_balance_cents ASC"},
    {"opening_desc", "opening_balance_cents DESC"},
    {"order_asc", "order_outstanding_cents ASC"},
    {"order_desc", "order_outstanding_cents DESC"},
    {"total_asc", "opening_balance_cents + order_outstanding_cents ASC"},
    {"total_desc", "opening_balance_cents + order_outstanding_cents DESC"},
}};

Status sum_totals(std::vector<OutstandingCustomer>& rows) {
  for (OutstandingCustomer& r : rows) {
    QS_ASSIGN_OR_RETURN(r.total_outstanding_cents,
                        add_money(r.opening_balance_cents, r.order_outstanding_cents));
  }
  return Status::Ok();
}

}  // namespace

Result<std::vector<OutstandingCustomer>> get_outstanding(db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto rows,
                      db::query_rows<OutstandingCustomer>(
                          conn, std::string(kOwingSql) + " ORDER BY " + std::string(kListOrder)));
  QS_TRY(sum_totals(rows));
  return rows;
}

Result<OutstandingPage> get_outstanding_page(db::Connection& conn, const OutstandingFilter& filter,
                                             int64_t limit, int64_t offset) {
  QS_TRY(check_page_window(limit, offset));
  const std::string sort_name = filter.sort.value_or("total_desc");
  std::string_view order_head;
  for (const auto& [name, head] : kSorts) {
    if (name == sort_name) order_head = head;
  }
  if (order_head.empty()) return Error{"Unknown sort: " + sort_name};

  // The search text is bound, never spliced: ?1 serves all three columns.
  std::string owing(kOwingSql);
  std::vector<std::string> params;
  if (filter.search && !filter.search->empty()) {
    owing +=
        " AND (instr(lower(name), lower(?1)) > 0 OR instr(lower(customer_code), lower(?1)) > 0 "
        "OR instr(mobile, ?1) > 0)";
    params.push_back(*filter.search);
  }
  const std::string with = "WITH owing AS (" + owing + ") ";

  OutstandingPage page;
  {
    QS_ASSIGN_OR_RETURN(auto totals, db::Statement::prepare(
                                         conn, with + "SELECT COUNT(*), COALESCE(SUM("
                                                      "opening_balance_cents), 0), COALESCE(SUM("
                                                      "order_outstanding_cents), 0) FROM owing"));
    for (size_t i = 0; i < params.size(); ++i)
      QS_TRY(totals.bind(static_cast<int>(i) + 1, params[i]));
    QS_TRY(totals.step_row());
    QS_ASSIGN_OR_RETURN(page.total, totals.get_int(0));
    QS_ASSIGN_OR_RETURN(page.opening_cents, totals.get_int(1));
    QS_ASSIGN_OR_RETURN(page.order_cents, totals.get_int(2));
    QS_ASSIGN_OR_RETURN(page.total_cents, add_money(page.opening_cents, page.order_cents));
  }
  if (page.total <= offset) return page;
  QS_ASSIGN_OR_RETURN(
      page.rows, db::query_rows_bound<OutstandingCustomer>(
                     conn,
                     with + "SELECT * FROM owing ORDER BY " + std::string(order_head) + ", " +
                         std::string(kListOrder) + " LIMIT " + std::to_string(limit) + " OFFSET " +
                         std::to_string(offset),
                     params));
  QS_TRY(sum_totals(page.rows));
  return page;
}

}  // namespace qs::orders
