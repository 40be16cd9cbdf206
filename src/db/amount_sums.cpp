#include "db/amount_sums.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "db/column_domains.h"
#include "db/query_value.h"

namespace qs::db {
namespace {

// `name` (of the program's schema, or the name a caller attached a file
// under) quoted for SQL.
std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace

Result<std::optional<SumBeyondBound>> amount_sum_beyond_bound(const Connection& conn,
                                                              std::string_view schema,
                                                              int64_t bound) {
  const auto columns = amount_columns();
  for (size_t first = 0; first < columns.size();) {
    const std::string_view table = columns[first].first;
    size_t end = first;
    while (end < columns.size() && columns[end].first == table) ++end;
    QS_ASSIGN_OR_RETURN(const std::vector<std::string> present, column_names(conn, table, schema));
    std::string sum;
    for (size_t i = first; i < end; ++i) {
      const std::string_view column = columns[i].second;
      if (std::find(present.begin(), present.end(), column) == present.end()) continue;
      sum += (sum.empty() ? "" : " + ") + std::string("total(abs(CAST(") + quoted(column) +
             " AS REAL)))";
    }
    first = end;
    if (sum.empty()) continue;
    QS_ASSIGN_OR_RETURN(auto stmt,
                        Statement::prepare(conn, "SELECT " + sum + " FROM " + quoted(schema) + "." +
                                                     quoted(table) + " NOT INDEXED"));
    QS_TRY(stmt.step_row());
    QS_ASSIGN_OR_RETURN(const double total, stmt.get_double(0));
    if (total > static_cast<double>(bound)) {
      return std::optional<SumBeyondBound>(SumBeyondBound{std::string(table), total});
    }
  }
  return std::optional<SumBeyondBound>();
}

Status check_expense_sum_room(const Connection& conn, int64_t amount) {
  QS_ASSIGN_OR_RETURN(auto stmt,
                      Statement::prepare(conn, "SELECT total(amount_cents) FROM expense_totals"));
  QS_TRY(stmt.step_row());
  QS_ASSIGN_OR_RETURN(const double total, stmt.get_double(0));
  // In floating point, as the restore sums (amount_sum_beyond_bound).
  const double sum = total + static_cast<double>(amount);
  if (sum <= static_cast<double>(kMaxStoredSum)) return Status::Ok();
  return Error{
      "This expense cannot be saved: with it, table \"expenses\" would hold more than "
      "it may: " +
      sum_beyond_bound(sum) + ". Nothing was saved: check the amount."};
}

}  // namespace qs::db
