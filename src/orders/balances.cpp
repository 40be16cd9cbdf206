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

// The page's sorts: each an ORDER BY head over the balances b kept per
// customer (db/maintained_figures.h), and the index over the customers who
// owe whose order it walks, ties by name and id as kListOrder.
struct Sort {
  std::string_view name;
  std::string_view head;
  std::string_view index;
};
constexpr std::array<Sort, 8> kSorts = {{
    {"name_asc", "lower(b.name) ASC", "idx_owing_name_asc"},
    {"name_desc", "lower(b.name) DESC", "idx_owing_name_desc"},
    {"opening_asc", "b.opening_cents ASC", "idx_owing_opening_asc"},
    {"opening_desc", "b.opening_cents DESC", "idx_owing_opening_desc"},
    {"order_asc", "b.order_cents ASC", "idx_owing_order_asc"},
    {"order_desc", "b.order_cents DESC", "idx_owing_order_desc"},
    {"total_asc", "b.opening_cents + b.order_cents ASC", "idx_owing_total_asc"},
    {"total_desc", "b.opening_cents + b.order_cents DESC", "idx_owing_total_desc"},
}};

// The search over the owing customers' name, code and mobile, columns named
// with `prefix`: the text is bound as ?1, never spliced.
std::string search_sql(std::string_view prefix) {
  const std::string p(prefix);
  return " AND (instr(lower(" + p + "name), lower(?1)) > 0 OR instr(lower(" + p +
         "customer_code), lower(?1)) > 0 OR instr(" + p + "mobile, ?1) > 0)";
}

bool has_search(const std::optional<std::string>& search) { return search && !search->empty(); }

Status sum_total(OutstandingCustomer& r) {
  QS_ASSIGN_OR_RETURN(r.total_outstanding_cents,
                      add_money(r.opening_balance_cents, r.order_outstanding_cents));
  return Status::Ok();
}

}  // namespace

Status for_each_outstanding(const db::Connection& conn,
                            const std::function<Status(const OutstandingCustomer&)>& take,
                            const std::optional<std::string>& search) {
  const bool searched = has_search(search);
  QS_ASSIGN_OR_RETURN(
      auto stmt,
      db::Statement::prepare(conn, std::string(kOwingSql) + (searched ? search_sql("") : "") +
                                       " ORDER BY " + std::string(kListOrder)));
  if (searched) QS_TRY(stmt.bind(1, *search));
  OutstandingCustomer row;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) return Status::Ok();
    QS_TRY(db::read_row(stmt, row));
    QS_TRY(sum_total(row));
    QS_TRY(take(row));
  }
}

Result<OutstandingPage> get_outstanding_page(db::Connection& conn, const OutstandingFilter& filter,
                                             int64_t limit, int64_t offset) {
  QS_TRY(check_page_window(limit, offset));
  const std::string sort_name = filter.sort.value_or("total_desc");
  const Sort* sort = nullptr;
  for (const Sort& s : kSorts) {
    if (s.name == sort_name) sort = &s;
  }
  if (sort == nullptr) return Error{"Unknown sort: " + sort_name};

  // The owing customers in the sort's order, their contact columns by id.
  std::string owing = "FROM customer_balances b INDEXED BY " + std::string(sort->index) +
                      " CROSS JOIN customers c ON c.id = b.customer_id WHERE (b.opening_cents > "
                      "0 OR b.order_cents > 0)";
  std::vector<std::string> params;
  const bool search = has_search(filter.search);
  if (search) {
    owing += search_sql("c.");
    params.push_back(*filter.search);
  }

  OutstandingPage page;
  {
    // Without a search, the sums kept over every owing customer.
    QS_ASSIGN_OR_RETURN(
        auto totals,
        search ? db::Statement::prepare(conn,
                                        "SELECT COUNT(*), COALESCE(SUM(b.opening_cents), 0), "
                                        "COALESCE(SUM(b.order_cents), 0) " +
                                            owing)
               : db::Statement::prepare(
                     conn,
                     "SELECT (SELECT value FROM shop_counts WHERE name = "
                     "'outstanding_customers'), (SELECT value FROM shop_counts WHERE name = "
                     "'outstanding_opening_cents'), (SELECT value FROM shop_counts WHERE name = "
                     "'outstanding_order_cents')"));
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
                     "SELECT b.customer_id, c.customer_code, c.name, c.mobile, b.opening_cents, "
                     "b.order_cents, 0 " +
                         owing + " ORDER BY " + std::string(sort->head) +
                         ", b.name ASC, b.customer_id ASC LIMIT " + std::to_string(limit) +
                         " OFFSET " + std::to_string(offset),
                     params));
  for (OutstandingCustomer& r : page.rows) QS_TRY(sum_total(r));
  return page;
}

}  // namespace qs::orders
