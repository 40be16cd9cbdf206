// Query text whose filters are added only for the arguments a caller gives
// (reports and lists): each filter is one more " AND ..." fragment with its
// value bound as the next positional parameter, never pasted into the text.
//
//   FilteredQuery q("SELECT ... FROM orders o WHERE 1=1");
//   q.text_filter(" AND o.order_date >= ?", start_date);
//   q.append(" ORDER BY o.order_date DESC");
//   auto rows = query_filtered_rows<SalesReportRow>(conn, q);
//
// Thread safety: a plain value; the queries use only the connection passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "db/database.h"
#include "db/rows.h"

namespace qs::db {

class FilteredQuery {
 public:
  explicit FilteredQuery(std::string base) : sql_(std::move(base)) {}

  // Adds `fragment` with `value` as its parameter when the value is given and
  // is not the empty text: an empty filter counts as absent.
  void text_filter(std::string_view fragment, const std::optional<std::string>& value);
  // Adds `fragment` with `value` as its parameter when it is given.
  void int_filter(std::string_view fragment, std::optional<int64_t> value);
  // Appends text that takes no parameter (GROUP BY, ORDER BY).
  void append(std::string_view text) { sql_ += text; }

  const std::string& sql() const { return sql_; }

  // Prepares the text and binds the parameters in the order they were added.
  // Returns SQLite's text on failure.
  Result<Statement> prepare(const Connection& conn) const;

 private:
  std::string sql_;
  std::vector<std::variant<std::string, int64_t>> params_;
};

// Every row of the query, read strictly (db/rows.h); never a partial list.
template <DescribedRecord R>
Result<std::vector<R>> query_filtered_rows(const Connection& conn, const FilteredQuery& query) {
  QS_ASSIGN_OR_RETURN(auto stmt, query.prepare(conn));
  return collect_rows<R>(stmt);
}

// Hands `take` every row of the query as it steps (for_each_row).
template <DescribedRecord R>
Status for_each_filtered_row(const Connection& conn, const FilteredQuery& query,
                             const RowTake<R>& take) {
  QS_ASSIGN_OR_RETURN(auto stmt, query.prepare(conn));
  return for_each_row<R>(stmt, take);
}

// Column 0 of the query's first row as an integer (a SUM or COUNT).
Result<int64_t> query_filtered_int(const Connection& conn, const FilteredQuery& query);

}  // namespace qs::db
