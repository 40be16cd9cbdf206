#include "backup/column_values.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "backup/rebuilt_database.h"
#include "backup/restore_checks.h"

namespace qs::backup {
namespace {

bool is_flag(const std::string& column) {
  return column.starts_with("is_") || column.ends_with("_required") || column.ends_with("_enabled");
}

// SQLite's rules for a column's affinity from its declared type.
ValueKind kind_of(std::string declared, const std::string& column) {
  std::transform(declared.begin(), declared.end(), declared.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  auto holds = [&](const char* word) { return declared.find(word) != std::string::npos; };
  if (holds("INT")) return is_flag(column) ? ValueKind::kFlag : ValueKind::kInteger;
  if (holds("CHAR") || holds("CLOB") || holds("TEXT")) return ValueKind::kText;
  if (holds("BLOB") || declared.empty()) return ValueKind::kAny;
  return ValueKind::kNumber;  // REAL and NUMERIC affinity alike
}

// The condition a value of the column meets, or "" when any value does.
std::string admitted(const ColumnRule& rule) {
  const std::string c = quoted_name(rule.column);
  std::string test;
  switch (rule.kind) {
    case ValueKind::kInteger:
      test = "typeof(" + c + ") = 'integer'";
      break;
    case ValueKind::kFlag:
      test = "typeof(" + c + ") = 'integer' AND " + c + " IN (0, 1)";
      break;
    case ValueKind::kNumber:
      test = "typeof(" + c + ") IN ('integer', 'real')";
      break;
    case ValueKind::kText:
      test = "typeof(" + c + ") = 'text'";
      break;
    case ValueKind::kAny:
      return rule.nullable ? "" : c + " IS NOT NULL";
  }
  return rule.nullable ? "(" + c + " IS NULL OR " + test + ")" : "(" + test + ")";
}

// What a value of type `found` (SQLite's typeof) is, where `rule` is broken.
std::string cause(const ColumnRule& rule, const std::string& found,
                  std::optional<int64_t> integer) {
  const bool number = rule.kind != ValueKind::kText && rule.kind != ValueKind::kAny;
  if (found == "null") return "no value where one is required";
  if (found == "blob")
    return std::string("binary data where ") + (number ? "a number" : "text") + " belongs";
  if (!number) return "a number where text belongs";
  if (found == "text") return "text where a number belongs";
  if (found == "real") return "a fraction where a whole number belongs";
  return std::to_string(integer.value_or(0)) + " where 0 or 1 belongs";
}

// Names the column and the value of the first row of `table` that
// `condition` refuses.
Status describe_refusal(const db::Connection& conn, const std::string& table,
                        const ColumnRule& rule, const std::string& condition) {
  const std::string c = quoted_name(rule.column);
  QS_ASSIGN_OR_RETURN(
      auto stmt, db::Statement::prepare(conn, "SELECT typeof(" + c + "), CASE WHEN typeof(" + c +
                                                  ") = 'integer' THEN " + c + " END FROM main." +
                                                  quoted_name(table) + " NOT INDEXED WHERE NOT " +
                                                  condition + " LIMIT 1"));
  QS_TRY(stmt.step_row());
  QS_ASSIGN_OR_RETURN(const std::string found, stmt.get_text(0));
  QS_ASSIGN_OR_RETURN(const std::optional<int64_t> integer, stmt.get_optional_int(1));
  return refused_value(table, rule.column, cause(rule, found, integer));
}

}  // namespace

Result<TableRules> table_rules(const db::Connection& program, const std::string& table) {
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(program,
                                                        "SELECT name, type, \"notnull\" FROM "
                                                        "pragma_table_info(?, 'main')"));
  QS_TRY(stmt.bind(1, table));
  TableRules rules{table, {}};
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) return rules;
    QS_ASSIGN_OR_RETURN(std::string column, stmt.get_text(0));
    QS_ASSIGN_OR_RETURN(const std::string declared, stmt.get_text(1));
    QS_ASSIGN_OR_RETURN(const int64_t not_null, stmt.get_int(2));
    const ValueKind kind = kind_of(declared, column);
    rules.columns.push_back({std::move(column), kind, not_null == 0});
  }
}

Error refused_value(const std::string& table, const std::string& column, const std::string& cause) {
  return Error{std::string(kRefusedRowPrefix) + "table \"" + table + "\", column \"" + column +
               "\": " + cause};
}

Status check_values(const db::Connection& conn, const TableRules& rules) {
  std::vector<std::pair<const ColumnRule*, std::string>> conditions;
  for (const ColumnRule& rule : rules.columns) {
    std::string condition = admitted(rule);
    if (!condition.empty()) conditions.emplace_back(&rule, std::move(condition));
  }
  if (conditions.empty()) return Status::Ok();
  // One pass: the row's first broken rule is found only for a row that
  // breaks one.
  std::string which = "CASE";
  std::string all;
  for (size_t i = 0; i < conditions.size(); ++i) {
    which += " WHEN NOT " + conditions[i].second + " THEN " + std::to_string(i);
    all += (i == 0 ? "" : " AND ") + conditions[i].second;
  }
  QS_ASSIGN_OR_RETURN(
      auto stmt, db::Statement::prepare(conn, "SELECT " + which + " END FROM main." +
                                                  quoted_name(rules.table) +
                                                  " NOT INDEXED WHERE NOT (" + all + ") LIMIT 1"));
  QS_ASSIGN_OR_RETURN(const bool broken, stmt.step());
  if (!broken) return Status::Ok();
  QS_ASSIGN_OR_RETURN(const int64_t i, stmt.get_int(0));
  const auto& [rule, condition] = conditions.at(static_cast<size_t>(i));
  return describe_refusal(conn, rules.table, *rule, condition);
}

}  // namespace qs::backup
