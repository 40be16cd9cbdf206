/*
 * Grows the SQL text and the parameter list in step, so each fragment must hold exactly one
 * placeholder and the base text none, or values would bind to the wrong ones.
 */
#include "db/filtered_query.h"

namespace qs::db {

void FilteredQuery::text_filter(std::string_view fragment,
                                const std::optional<std::string>& value) {
  if (!value || value->empty()) return;
  sql_ += fragment;
  params_.emplace_back(*value);
}

void FilteredQuery::int_filter(std::string_view fragment, std::optional<int64_t> value) {
  if (!value) return;
  sql_ += fragment;
  params_.emplace_back(*value);
}

Result<Statement> FilteredQuery::prepare(const Connection& conn) const {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql_));
  int index = 0;
  for (const auto& param : params_) {
    // SQLite numbers parameters from 1, hence the increment before the bind; visit picks the
    // overload for text or integer.
    QS_TRY(std::visit([&](const auto& v) { return stmt.bind(++index, v); }, param));
  }
  return stmt;
}

Result<int64_t> query_filtered_int(const Connection& conn, const FilteredQuery& query) {
  QS_ASSIGN_OR_RETURN(auto stmt, query.prepare(conn));
  QS_TRY(stmt.step_row());
  return stmt.get_int(0);
}

}  // namespace qs::db
