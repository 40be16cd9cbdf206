#include "db/start_checks.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/stored_values.h"
#include "db/amount_sums.h"
#include "db/column_checks.h"
#include "db/column_rules.h"
#include "db/derived_tables.h"
#include "db/init_database.h"
#include "db/query_value.h"

namespace qs::db {
namespace {

// The start's refusal: what stops it, then how the owner goes on.
Error not_opened(const Connection& conn, const std::string& cause) {
  const char* file = sqlite3_db_filename(conn.handle(), "main");
  const std::filesystem::path path = file != nullptr ? file : "";
  return Error{std::string(kShopNotOpenedPrefix) + cause + ". To go on, move " +
               path.filename().string() + " out of the folder \"" + path.parent_path().string() +
               "\", start the program again, sign in as its administrator and restore your "
               "latest backup (Settings, Backup)."};
}

Error value_not_usable(const Connection& conn, const std::string& table, const BrokenValue& value) {
  return not_opened(conn,
                    "table \"" + table + "\", column \"" + value.column + "\": " + value.cause);
}

}  // namespace

Status check_shop_is_sound(const Connection& conn) {
  const Result<std::string> verdict = query_text(conn, "PRAGMA quick_check(1)");
  if (!verdict.ok())
    return not_opened(conn, "its database is damaged (" + verdict.error().text + ")");
  if (*verdict == "ok") return Status::Ok();
  if (const std::string table = table_failing_check(*verdict); !table.empty()) {
    QS_ASSIGN_OR_RETURN(
        const std::string sql,
        query_text(conn, "SELECT sql FROM main.sqlite_schema WHERE type = 'table' AND name = ?",
                   table));
    QS_ASSIGN_OR_RETURN(const std::optional<BrokenValue> broken,
                        first_check_breaker(conn, "main", table, sql));
    if (broken) return value_not_usable(conn, table, *broken);
  }
  return not_opened(conn, "its database is damaged (" + *verdict + ")");
}

Status check_shop_sums(const Connection& conn) {
  QS_ASSIGN_OR_RETURN(const auto beyond, amount_sum_beyond_bound(conn));
  if (beyond) {
    return not_opened(conn, "table \"" + beyond->table + "\": " + sum_beyond_bound(beyond->sum));
  }
  return Status::Ok();
}

Status check_shop_values(const Connection& conn) {
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> tables, shop_table_names(conn));
  for (const std::string& table : tables) {
    QS_ASSIGN_OR_RETURN(const TableRules rules, table_rules(conn, table));
    QS_ASSIGN_OR_RETURN(const ValuesVerdict verdict, judge_values(conn, rules));
    if (verdict.broken) return value_not_usable(conn, table, *verdict.broken);
  }
  return Status::Ok();
}

}  // namespace qs::db
