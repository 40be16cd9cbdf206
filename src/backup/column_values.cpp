/*
 * Has db::judge_values hold a table's rows to its rules, then turns the verdict into a refusal
 * naming table and column, or a plain yes or no.
 */
#include "backup/column_values.h"

#include "backup/rebuilt_database.h"

namespace qs::backup {

Error refused_value(const std::string& table, const std::string& column, const std::string& cause) {
  return Error{std::string(kRefusedRowPrefix) + "table \"" + table + "\", column \"" + column +
               "\": " + cause};
}

Result<bool> check_values(const db::Connection& conn, const TableRules& rules) {
  QS_ASSIGN_OR_RETURN(const db::ValuesVerdict verdict, db::judge_values(conn, rules));
  // A broken rule is reported first, so false means that only a defaulted column's NULL stands in
  // the way.
  if (verdict.broken)
    return refused_value(rules.table, verdict.broken->column, verdict.broken->cause);
  return !verdict.default_left_null;
}

}  // namespace qs::backup
