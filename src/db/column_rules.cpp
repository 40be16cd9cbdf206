#include "db/column_rules.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/stored_values.h"
#include "core/utf8.h"
#include "db/column_domains.h"

namespace qs::db {
namespace {

// The largest width of a number counter: a number of that many digits is
// still a short text.
constexpr int64_t kMaxNumberWidth = 65535;

bool is_flag(const std::string& column) {
  return column.starts_with("is_") || column.ends_with("_required") || column.ends_with("_enabled");
}

// SQLite's rules for a column's affinity from its declared type, narrowed
// to the column's domain.
ValueKind kind_of(std::string declared, const std::string& table, const std::string& column) {
  std::transform(declared.begin(), declared.end(), declared.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  auto holds = [&](const char* word) { return declared.find(word) != std::string::npos; };
  const ColumnDomain domain = column_domain(table, column);
  if (holds("INT")) {
    if (domain == ColumnDomain::kAmount) return ValueKind::kAmount;
    if (domain == ColumnDomain::kId) return ValueKind::kId;
    if (table == "number_sequences" && column == "pad_length") return ValueKind::kWidth;
    return is_flag(column) ? ValueKind::kFlag : ValueKind::kInteger;
  }
  if (holds("CHAR") || holds("CLOB") || holds("TEXT")) {
    if (domain == ColumnDomain::kDate) return ValueKind::kDate;
    return domain == ColumnDomain::kTimestamp ? ValueKind::kTimestamp : ValueKind::kText;
  }
  if (holds("BLOB") || declared.empty()) return ValueKind::kAny;
  return ValueKind::kNumber;  // REAL and NUMERIC affinity alike
}

// A rule as the value_fault function reads it: the kind's letter, then "?"
// (may be NULL), "!" (may not) or "d" (a NULL stands for the default).
std::string rule_code(const ColumnRule& rule) {
  static constexpr char kKinds[] = {'i', 'f', 'n', 't', 'a', 'm', 'D', 'T', 'I', 'w'};
  const char nulls = !rule.nullable ? '!' : rule.default_value.empty() ? '?' : 'd';
  return {kKinds[static_cast<int>(rule.kind)], nulls};
}

bool keeps(char kind, sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
      const int64_t v = sqlite3_value_int64(value);
      if (kind == 'f') return v == 0 || v == 1;
      if (kind == 'I') return is_stored_id(v);
      if (kind == 'w') return v >= 0 && v <= kMaxNumberWidth;
      return kind != 't' && kind != 'D' && kind != 'T';
    }
    case SQLITE_FLOAT:
      return kind == 'n' || kind == 'a';
    case SQLITE_TEXT:
      return kind == 't' || kind == 'a' || kind == 'D' || kind == 'T';
    default:  // a blob
      return kind == 'a';
  }
}

// value_fault(codes, v1, …, vn): NULL when every value keeps its rule
// (rule_code, two letters per value) and none is a NULL standing for a
// default; else the index of the first value that breaks its rule, or -1
// when none does but a NULL stands for a default. One call per row reads
// every column once: the SQL form of the same tests took longer than the
// table's integrity_check.
void value_fault(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const auto* codes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const auto length = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
  if (codes == nullptr || length != 2 * static_cast<size_t>(argc - 1)) {
    return sqlite3_result_error(context, "value_fault: one rule for each value", -1);
  }
  bool default_left_null = false;
  for (int i = 1; i < argc; ++i) {
    const char kind = codes[2 * (i - 1)];
    const char nulls = codes[2 * (i - 1) + 1];
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
      if (nulls == '!') return sqlite3_result_int(context, i - 1);
      default_left_null = default_left_null || nulls == 'd';
    } else if (!keeps(kind, argv[i])) {
      return sqlite3_result_int(context, i - 1);
    }
  }
  if (default_left_null) sqlite3_result_int(context, -1);
}

// What a value of type `found` (SQLite's typeof; its integer) is, where
// `rule` is broken.
std::string cause(const ColumnRule& rule, const std::string& found,
                  std::optional<int64_t> integer) {
  const bool number = rule.kind != ValueKind::kText && rule.kind != ValueKind::kAny &&
                      rule.kind != ValueKind::kDate && rule.kind != ValueKind::kTimestamp;
  if (found == "null") return "no value where one is required";
  if (found == "blob")
    return std::string("binary data where ") + (number ? "a number" : "text") + " belongs";
  if (!number) return "a number where text belongs";
  if (found == "text") return "text where a number belongs";
  if (found == "real") return "a fraction where a whole number belongs";
  if (rule.kind == ValueKind::kId) return id_beyond_bound(integer.value_or(0));
  if (rule.kind == ValueKind::kWidth) {
    return std::to_string(integer.value_or(0)) + " is not a width from 0 to " +
           std::to_string(kMaxNumberWidth);
  }
  return std::to_string(integer.value_or(0)) + " where 0 or 1 belongs";
}

// " (the row with id 7)", or " (the row "ORDER")" by its key, for the row
// whose key column `stmt` holds at `at`.
std::string row_named(const TableRules& rules, const Statement& stmt, int at) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.handle(), at));
  const std::string value = text != nullptr ? text : "NULL";
  if (rules.key == "id") return " (the row with id " + value + ")";
  const auto quoted = shown_quoted(value);
  return quoted ? " (the row " + *quoted + ")" : std::string();
}

// Names the column, the value and the row of the first row of the table
// whose value breaks `rule`.
Result<BrokenValue> describe_broken(const Connection& conn, const TableRules& rules,
                                    const ColumnRule& rule) {
  const std::string c = quoted_name(rule.column);
  // A table without a key names no row: its rowid tells the owner nothing.
  const std::string key = rules.key.empty() ? "NULL" : quoted_name(rules.key);
  QS_ASSIGN_OR_RETURN(
      auto stmt,
      Statement::prepare(conn, "SELECT typeof(" + c + "), CASE WHEN typeof(" + c +
                                   ") = 'integer' THEN " + c + " END, " + key + " FROM main." +
                                   quoted_name(rules.table) + " NOT INDEXED WHERE value_fault(?, " +
                                   c + ") >= 0 LIMIT 1"));
  QS_TRY(stmt.bind(1, rule_code(rule)));
  QS_TRY(stmt.step_row());
  QS_ASSIGN_OR_RETURN(const std::string found, stmt.get_text(0));
  QS_ASSIGN_OR_RETURN(const std::optional<int64_t> integer, stmt.get_optional_int(1));
  return BrokenValue{rule.column,
                     cause(rule, found, integer) +
                         (rules.key.empty() ? std::string() : row_named(rules, stmt, 2))};
}

}  // namespace

Status register_rule_function(const Connection& conn, const char* name, int args,
                              void (*function)(sqlite3_context*, int, sqlite3_value**)) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn,
                                                    "SELECT count(*) FROM pragma_function_list "
                                                    "WHERE name = ? AND narg = ?"));
  QS_TRY(stmt.bind_all(name, args));
  QS_TRY(stmt.step_row());
  QS_ASSIGN_OR_RETURN(const int64_t registered, stmt.get_int(0));
  if (registered > 0) return Status::Ok();
  const int rc = sqlite3_create_function_v2(conn.handle(), name, args,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                            nullptr, function, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Error{sqlite3_errmsg(conn.handle())};
  return Status::Ok();
}

std::string quoted_name(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

Result<TableRules> table_rules(const Connection& program, const std::string& table) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(program,
                                                    "SELECT name, type, \"notnull\", "
                                                    "dflt_value, pk FROM "
                                                    "pragma_table_info(?, 'main')"));
  QS_TRY(stmt.bind(1, table));
  TableRules rules{table, {}, {}};
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) return rules;
    QS_ASSIGN_OR_RETURN(std::string column, stmt.get_text(0));
    QS_ASSIGN_OR_RETURN(const std::string declared, stmt.get_text(1));
    QS_ASSIGN_OR_RETURN(const int64_t not_null, stmt.get_int(2));
    QS_ASSIGN_OR_RETURN(const std::optional<std::string> declared_default,
                        stmt.get_optional_text(3));
    QS_ASSIGN_OR_RETURN(const int64_t primary_key, stmt.get_int(4));
    if (column == "id" || (primary_key == 1 && rules.key.empty())) rules.key = column;
    const ValueKind kind = kind_of(declared, table, column);
    std::string default_value =
        not_null == 0 ? null_stands_for(table, column, declared_default) : std::string();
    rules.columns.push_back({std::move(column), kind, not_null == 0, std::move(default_value)});
  }
}

std::string filled_value(const ColumnRule& rule) {
  const std::string c = quoted_name(rule.column);
  return rule.default_value.empty() ? c : "coalesce(" + c + ", " + rule.default_value + ")";
}

Result<ValuesVerdict> judge_values(const Connection& conn, const TableRules& rules) {
  if (rules.columns.empty()) return ValuesVerdict{};
  QS_TRY(register_rule_function(conn, "value_fault", -1, value_fault));
  std::string codes;
  std::string values;
  for (const ColumnRule& rule : rules.columns) {
    codes += rule_code(rule);
    values += ", " + quoted_name(rule.column);
  }
  // The highest answer: a broken value's index before -1.
  QS_ASSIGN_OR_RETURN(
      auto stmt, Statement::prepare(conn, "SELECT max(fault) FROM (SELECT value_fault(?" + values +
                                              ") AS fault FROM main." + quoted_name(rules.table) +
                                              " NOT INDEXED) WHERE fault IS NOT NULL"));
  QS_TRY(stmt.bind(1, codes));
  QS_TRY(stmt.step_row());
  QS_ASSIGN_OR_RETURN(const std::optional<int64_t> fault, stmt.get_optional_int(0));
  if (!fault) return ValuesVerdict{};
  if (*fault < 0) return ValuesVerdict{std::nullopt, true};
  QS_ASSIGN_OR_RETURN(BrokenValue broken,
                      describe_broken(conn, rules, rules.columns.at(static_cast<size_t>(*fault))));
  return ValuesVerdict{std::move(broken), false};
}

}  // namespace qs::db
