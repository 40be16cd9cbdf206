// Single-value queries: the first column of the first row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// Runs `sql` with `args` bound in order and reads column 0 of its first row
// as an integer. Fails with SQLite's text, with "Query returned no rows"
// when there is no row, and with the strict reader's text when the value is
// not an integer.
template <typename... Args>
Result<int64_t> query_int(const Connection& conn, std::string_view sql, const Args&... args) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  QS_TRY(stmt.bind_all(args...));
  QS_TRY(stmt.step_row());
  return stmt.get_int(0);
}

// The same for a text value; a NULL or a value of another kind fails with
// the strict reader's text.
template <typename... Args>
Result<std::string> query_text(const Connection& conn, std::string_view sql, const Args&... args) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  QS_TRY(stmt.bind_all(args...));
  QS_TRY(stmt.step_row());
  return stmt.get_text(0);
}

}  // namespace qs::db
