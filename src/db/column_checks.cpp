/*
 * Finds the stored value behind a failed CHECK by testing the rules one at a time. The CREATE
 * TABLE text is cut into column definitions, and the expression inside a CHECK is lifted out as
 * plain text. first_check_breaker puts each expression into a query on the table and stops at the
 * first rule that some row breaks, so the order of the columns decides which breach is reported.
 */
#include "db/column_checks.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utf8.h"

namespace qs::db {
namespace {

constexpr std::string_view kCheckFailedIn = "CHECK constraint failed in ";
constexpr std::string_view kCheckOpen = "CHECK(";

struct ColumnCheck {
  std::string column;
  std::string rule;  // the expression between CHECK's parentheses
};

// The text from `open` (an opening parenthesis) to its closing one,
// exclusive; nullopt when it never closes.
std::optional<size_t> closing(std::string_view text, size_t open) {
  int depth = 0;
  char quote = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      // A doubled quote inside a literal closes and reopens it at once, so parentheses in the
      // literal stay uncounted.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  const size_t from = text.find_first_not_of(" \t\r\n");
  if (from == std::string_view::npos) return {};
  return text.substr(from, text.find_last_not_of(" \t\r\n") - from + 1);
}

// The column CHECKs of a CREATE TABLE text of the program's schema: each
// column definition (a piece of the body between top-level commas) that
// holds "CHECK(".
std::vector<ColumnCheck> column_checks(std::string_view sql) {
  std::vector<ColumnCheck> checks;
  const size_t open = sql.find('(');
  const std::optional<size_t> close =
      open == std::string_view::npos ? std::nullopt : closing(sql, open);
  if (!close) return checks;
  const std::string_view body = sql.substr(open + 1, *close - open - 1);
  size_t start = 0;
  // Runs one step past the last character, so that the end of the body closes the last definition
  // as a comma closes the others.
  for (size_t i = 0; i <= body.size(); ++i) {
    if (i < body.size() && body[i] == '(') {
      // Lands on the closing parenthesis, so the commas in "CHECK(kind IN (1, 2))" split nothing.
      // For a group that never closes, the last index is taken and the next step ends the final
      // definition.
      i = closing(body, i).value_or(body.size() - 1);
      continue;
    }
    if (i < body.size() && body[i] != ',') continue;
    const std::string_view piece = trimmed(body.substr(start, i - start));
    start = i + 1;
    const size_t check = piece.find(kCheckOpen);
    const size_t name_end = piece.find_first_of(" \t");
    if (check == std::string_view::npos || name_end == std::string_view::npos) continue;
    // kCheckOpen ends with the parenthesis, so this is its index: in "amount INTEGER CHECK(amount
    // > 0)" check is 15, rule_open 20 and rule_close 31, which leaves the 10 characters "amount >
    // 0".
    const size_t rule_open = check + kCheckOpen.size() - 1;
    const std::optional<size_t> rule_close = closing(piece, rule_open);
    if (!rule_close) continue;
    checks.push_back({std::string(piece.substr(0, name_end)),
                      std::string(piece.substr(rule_open + 1, *rule_close - rule_open - 1))});
  }
  return checks;
}

// The value as the refusal shows it: a number as it is, a text quoted when
// it is short, valid UTF-8.
std::string shown(const std::string& type, const std::string& value) {
  if (type == "integer" || type == "real") return value;
  if (type == "text") {
    if (auto quoted = shown_quoted(value)) return *std::move(quoted);
  }
  return type == "blob" ? std::string("binary data") : std::string("a text");
}

}  // namespace

Result<std::optional<BrokenValue>> first_check_breaker(const Connection& conn,
                                                       const std::string& schema,
                                                       const std::string& table,
                                                       std::string_view table_sql) {
  for (const ColumnCheck& check : column_checks(table_sql)) {
    const std::string c = quoted_name(check.column);
    // A row for which the rule gives NULL is not selected, in line with SQLite, whose CHECK fails
    // only on false. The type is read beside the text because the cast hides how the value is
    // stored.
    QS_ASSIGN_OR_RETURN(
        auto stmt,
        Statement::prepare(conn, "SELECT typeof(" + c + "), CAST(" + c + " AS TEXT) FROM " +
                                     quoted_name(schema) + "." + quoted_name(table) +
                                     " NOT INDEXED WHERE NOT (" + check.rule + ") LIMIT 1"));
    QS_ASSIGN_OR_RETURN(const bool found, stmt.step());
    if (!found) continue;
    QS_ASSIGN_OR_RETURN(const std::string type, stmt.get_text(0));
    QS_ASSIGN_OR_RETURN(const std::optional<std::string> value, stmt.get_optional_text(1));
    return std::optional<BrokenValue>(BrokenValue{
        check.column, shown(type, value.value_or("")) + " breaks its rule \"" + check.rule + "\""});
  }
  return std::optional<BrokenValue>();
}

// Whatever follows the prefix is taken whole as the table's name.
std::string table_failing_check(const std::string& verdict) {
  if (!verdict.starts_with(kCheckFailedIn)) return "";
  return verdict.substr(kCheckFailedIn.size());
}

}  // namespace qs::db
