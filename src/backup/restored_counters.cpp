/*
 * Levels two kinds of counters with the rows now in the main database: first the program's number
 * counters, then the id counters of the AUTOINCREMENT tables. settle_counters runs both steps and
 * stops at the first error, when earlier counters may already be changed; undoing them is left to
 * the caller's transaction. A number counter is updated in place, while an id counter is deleted
 * and written afresh.
 */
#include "backup/restored_counters.h"

#include <algorithm>
#include <cassert>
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

// A counter past the bound of ids that no setting back could mend
// (db/stored_value_mending.h) is left to check_values to name.
Status raise_number_sequences(db::Connection& conn) {
  for (const db::NumberedColumn& numbered : db::kNumberedColumns) {
    QS_ASSIGN_OR_RETURN(const int64_t in_use, db::highest_number_in_use(conn, numbered));
    // A counter already ahead stays: 120 with 95 in use remains 120, while 80 becomes 95. A
    // missing row is not created.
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
  // Each half falls back to 0 because SQLite's max of several arguments is NULL as soon as one of
  // them is.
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
  // sqlite_sequence has no unique key on name, so deleting first is what leaves a single row, even
  // where the copy held duplicates. With top at 0 no row is written, and the next id is 1.
  QS_TRY(db::execute(conn, "DELETE FROM main.sqlite_sequence WHERE name = ?", table));
  if (top > 0) {
    QS_TRY(db::execute(conn, "INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)", table,
                       top));
  }
  return Status::Ok();
}

}  // namespace

Status settle_counters(db::Connection& conn) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  QS_TRY(raise_number_sequences(conn));
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> tables, shop_tables(conn));
  QS_ASSIGN_OR_RETURN(
      const std::vector<std::string> counted,
      db::query_texts(conn,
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
