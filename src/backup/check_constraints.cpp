/*
 * Turns a bare CHECK failure into a refusal that names the column and cause, by searching the
 * table again for a row that breaks a rule. The search runs only for texts with SQLite's CHECK
 * prefix. If it fails or finds nothing, the caller's fallback is returned, so an error of the
 * search itself is not reported.
 */
#include "backup/check_constraints.h"

#include <optional>
#include <string_view>

#include "backup/column_values.h"
#include "backup/schema_objects.h"
#include "db/column_checks.h"
#include "db/query_value.h"

namespace qs::backup {
namespace {

constexpr std::string_view kCheckFailed = "CHECK constraint failed";

Result<std::optional<db::BrokenValue>> first_breaking_row(const db::Connection& conn,
                                                          const std::string& schema,
                                                          const std::string& table) {
  QS_ASSIGN_OR_RETURN(auto program, program_schema());
  QS_ASSIGN_OR_RETURN(
      const std::string sql,
      db::query_text(program, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?",
                     table));
  // The rules come from the program's schema, the rows from `conn`.
  return db::first_check_breaker(conn, schema, table, sql);
}

}  // namespace

Error check_refusal(const db::Connection& conn, const std::string& schema, const std::string& table,
                    const std::string& failure, const Error& fallback) {
  if (!failure.starts_with(kCheckFailed)) return fallback;
  const Result<std::optional<db::BrokenValue>> named = first_breaking_row(conn, schema, table);
  if (!named.ok() || !*named) return fallback;
  return refused_value(table, (*named)->column, (*named)->cause);
}

}  // namespace qs::backup
