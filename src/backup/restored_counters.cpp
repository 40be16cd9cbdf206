#include "backup/restored_counters.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backup/column_values.h"
#include "backup/restore_checks.h"
#include "core/stored_values.h"
#include "db/query_value.h"
#include "db/sequences.h"

namespace qs::backup {
namespace {

// The highest number in use under the counter's prefix in `numbered`'s
// column, 0 when none: numbers past the end of the range read as the last
// one (CAST saturates), and so lie beyond the bound.
Result<int64_t> highest_number_in_use(db::Connection& conn, const db::NumberedColumn& numbered) {
  const std::string column = quoted_name(std::string(numbered.column));
  const std::string digits = "substr(" + column + ", length(s.prefix) + 1)";
  return db::query_int(conn,
                       "SELECT coalesce((SELECT coalesce((SELECT max(CAST(" + digits +
                           " AS INTEGER)) FROM main." + quoted_name(std::string(numbered.table)) +
                           " WHERE substr(" + column +
                           ", 1, length(s.prefix)) = s.prefix AND "
                           "length(" +
                           column + ") > length(s.prefix) AND " + digits +
                           " NOT GLOB '*[^0-9]*'), 0) FROM main.number_sequences AS s WHERE "
                           "sequence_key = ? AND typeof(prefix) = 'text'), 0)",
                       numbered.sequence_key);
}

Status raise_number_sequences(db::Connection& conn) {
  for (const db::NumberedColumn& numbered : db::kNumberedColumns) {
    QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(
                                       conn,
                                       "SELECT CASE WHEN typeof(current_value) = 'integer' THEN "
                                       "current_value END, CASE WHEN typeof(pad_length) = "
                                       "'integer' THEN pad_length END FROM main.number_sequences "
                                       "WHERE sequence_key = ?"));
    QS_TRY(stmt.bind_all(numbered.sequence_key));
    QS_ASSIGN_OR_RETURN(const bool found, stmt.step());
    if (!found) continue;
    QS_ASSIGN_OR_RETURN(const std::optional<int64_t> value, stmt.get_optional_int(0));
    QS_ASSIGN_OR_RETURN(const std::optional<int64_t> width, stmt.get_optional_int(1));
    stmt.reset();
    if (value && !is_stored_id(*value)) {
      return refused_value(
          "number_sequences", "current_value",
          "the counter \"" + std::string(numbered.sequence_key) + "\": " + id_beyond_bound(*value));
    }
    if (width && (*width < 0 || *width > 65535)) {
      return refused_value("number_sequences", "pad_length",
                           std::to_string(*width) + " is not a width from 0 to 65535");
    }
    QS_ASSIGN_OR_RETURN(const int64_t in_use, highest_number_in_use(conn, numbered));
    if (!is_stored_id(in_use)) {
      return refused_value(std::string(numbered.table), std::string(numbered.column),
                           "a number under the counter \"" + std::string(numbered.sequence_key) +
                               "\": " + id_beyond_bound(in_use));
    }
    QS_TRY(db::execute(conn,
                       "UPDATE main.number_sequences SET current_value = max(current_value, ?) "
                       "WHERE sequence_key = ? AND typeof(current_value) = 'integer'",
                       in_use, numbered.sequence_key));
  }
  return Status::Ok();
}

// SQLite gives the next id above both the counter and the highest id; the
// counter, raised to the highest id, stays within the bound of ids.
Status settle_sequence(db::Connection& conn, const std::string& table) {
  QS_ASSIGN_OR_RETURN(const int64_t top,
                      db::query_int(conn,
                                    "SELECT max(coalesce((SELECT max(seq) FROM "
                                    "main.sqlite_sequence WHERE name = ?1 AND typeof(seq) = "
                                    "'integer'), 0), coalesce((SELECT max(rowid) FROM main." +
                                        quoted_name(table) + "), 0))",
                                    table));
  if (!is_stored_id(top)) {
    QS_ASSIGN_OR_RETURN(
        const std::string key,
        db::query_text(conn, "SELECT name FROM pragma_table_info(?, 'main') WHERE pk = 1", table));
    return refused_value(table, key, "the counter of its ids: " + id_beyond_bound(top));
  }
  QS_TRY(db::execute(conn, "DELETE FROM main.sqlite_sequence WHERE name = ?", table));
  if (top > 0) {
    QS_TRY(db::execute(conn, "INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)", table,
                       top));
  }
  return Status::Ok();
}

}  // namespace

Status settle_counters(db::Connection& conn) {
  QS_TRY(raise_number_sequences(conn));
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> tables, shop_tables(conn));
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> counted,
                      query_texts(conn,
                                  "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND "
                                  "sql LIKE '%AUTOINCREMENT%'"));
  for (const std::string& table : tables) {
    if (std::find(counted.begin(), counted.end(), table) != counted.end()) {
      QS_TRY(settle_sequence(conn, table));
    }
  }
  return Status::Ok();
}

}  // namespace qs::backup
