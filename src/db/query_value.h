// Queries of one column: its value in the first row, or in every row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Column 0 of every row of `sql` (run with `args` bound in order) as text,
// in the rows' order. Fails with SQLite's text, or with the strict reader's
// for a value that is not text.
template <typename... Args>
Result<std::vector<std::string>> query_texts(const Connection& conn, std::string_view sql,
                                             const Args&... args) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  QS_TRY(stmt.bind_all(args...));
  std::vector<std::string> texts;
  QS_TRY(for_each_step(stmt, [&]() -> Status {
    QS_ASSIGN_OR_RETURN(std::string text, stmt.get_text(0));
    texts.push_back(std::move(text));
    return Status::Ok();
  }));
  return texts;
}

// The columns of `table` in the database `schema` ("main" or an attached
// name) of `conn`, in their order; none when it has no such table.
inline Result<std::vector<std::string>> column_names(const Connection& conn, std::string_view table,
                                                     std::string_view schema = "main") {
  return query_texts(conn, "SELECT name FROM pragma_table_info(?, ?)", table, schema);
}

}  // namespace qs::db
