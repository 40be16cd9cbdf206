/*
 * Adds a checked window to a report query and reads a one-row totals query into the caller's
 * integers.
 */
#include "reports/report_page.h"

#include "orders/list_page.h"

namespace qs::reports {

Status add_page_window(db::FilteredQuery& query, int64_t limit, int64_t offset) {
  QS_TRY(orders::check_page_window(limit, offset));
  query.int_filter(" LIMIT ?", limit);
  query.int_filter(" OFFSET ?", offset);
  return Status::Ok();
}

Status read_totals(const db::Connection& conn, const db::FilteredQuery& totals,
                   std::initializer_list<int64_t*> out) {
  QS_ASSIGN_OR_RETURN(auto stmt, totals.prepare(conn));
  QS_TRY(stmt.step_row());
  int col = 0;
  for (int64_t* target : out) {
    // Targets are filled one by one, so a failure at column 2 leaves the first two already
    // overwritten.
    QS_ASSIGN_OR_RETURN(*target, stmt.get_int(col++));
  }
  return Status::Ok();
}

}  // namespace qs::reports
