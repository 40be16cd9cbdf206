#include "db/amount_sums.h"

#include <algorithm>
#include <cstdio>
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

// `sum` as a whole number.
std::string whole(double sum) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", sum);
  return text;
}

Result<double> query_double(const Connection& conn, const std::string& sql) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  QS_TRY(stmt.step_row());
  return stmt.get_double(0);
}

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
    std::vector<std::string> held;
    for (size_t i = first; i < end; ++i) {
      const std::string column(columns[i].second);
      if (std::find(present.begin(), present.end(), column) != present.end()) {
        held.push_back(quoted(column));
      }
    }
    first = end;
    if (held.empty()) continue;
    const std::string from = " FROM " + quoted(schema) + "." + quoted(table) + " NOT INDEXED";
    // total() sums in floating point and never overflows, but it rounds:
    // off by up to a rounding per row, about a millionth of the bound at a
    // billion rows. Near the bound the table is summed again exactly, as
    // the entry's maintained sum is (maintained_figures.h), so that both
    // judge alike.
    std::string floating;
    for (const std::string& c : held) {
      floating +=
          (floating.empty() ? "" : " + ") + std::string("total(abs(CAST(") + c + " AS REAL)))";
    }
    QS_ASSIGN_OR_RETURN(const double total, query_double(conn, "SELECT " + floating + from));
    const double margin = static_cast<double>(bound) * 1e-6;
    if (total < static_cast<double>(bound) - margin) continue;
    if (total > static_cast<double>(bound) + margin) {
      return std::optional<SumBeyondBound>(SumBeyondBound{std::string(table), whole(total)});
    }
    // Every value is then far within 64 bits, and so is each column's sum.
    std::string exact;
    std::string other;
    for (const std::string& c : held) {
      exact += (exact.empty() ? "" : " + ") + std::string("IFNULL(SUM(CASE WHEN typeof(") + c +
               ") = 'integer' THEN abs(" + c + ") END), 0)";
      other += (other.empty() ? "" : " + ") + std::string("total(CASE WHEN typeof(") + c +
               ") != 'integer' THEN abs(CAST(" + c + " AS REAL)) END)";
    }
    QS_ASSIGN_OR_RETURN(auto stmt,
                        Statement::prepare(conn, "SELECT " + exact + ", " + other + from));
    QS_TRY(stmt.step_row());
    QS_ASSIGN_OR_RETURN(const int64_t integers, stmt.get_int(0));
    QS_ASSIGN_OR_RETURN(const double others, stmt.get_double(1));
    if (others == 0) {
      if (integers > bound) {
        return std::optional<SumBeyondBound>(
            SumBeyondBound{std::string(table), std::to_string(integers)});
      }
    } else if (static_cast<double>(integers) + others > static_cast<double>(bound)) {
      return std::optional<SumBeyondBound>(
          SumBeyondBound{std::string(table), whole(static_cast<double>(integers) + others)});
    }
  }
  return std::optional<SumBeyondBound>();
}

std::string table_sum_refusal(std::string_view table) {
  return "This cannot be saved: with it, table \"" + std::string(table) +
         "\" would hold more than it may: its amounts would add up to more than " +
         std::to_string(kMaxStoredSum) +
         " (as magnitudes), the bound for one table. Nothing was saved: check the amounts "
         "entered.";
}

}  // namespace qs::db
