#include "backup/rebuilt_database.h"

#include <string>
#include <vector>

#include "backup/check_constraints.h"
#include "backup/checked_in_place.h"
#include "backup/column_values.h"
#include "backup/online_copy.h"
#include "backup/restore_checks.h"
#include "backup/restored_copy.h"
#include "backup/restored_counters.h"
#include "backup/schema_objects.h"
#include "backup/temp_file.h"
#include "db/database.h"
#include "db/derived_tables.h"
#include "db/init_database.h"
#include "db/query_value.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

// Replaces the rows of `table` with the copy's, a NULL standing for a
// column's default stored as that default, then holds their values, as the
// program's columns took them, to the rules of the program's schema
// (column_values.h). The copy is read by its table alone (NOT INDEXED): its
// indexes may be damaged or its own.
Status copy_rows(db::Connection& conn, const std::string& table) {
  QS_ASSIGN_OR_RETURN(const TableRules rules, table_rules(conn, table));
  std::string list;
  std::string values;
  for (const ColumnRule& rule : rules.columns) {
    list += (list.empty() ? "" : ", ") + quoted_name(rule.column);
    values += (values.empty() ? "" : ", ") + filled_value(rule);
  }
  QS_TRY(db::execute_sql(conn, "DELETE FROM main." + quoted_name(table)));
  const auto copied =
      db::execute_sql(conn, "INSERT INTO main." + quoted_name(table) + " (" + list + ") SELECT " +
                                values + " FROM copy." + quoted_name(table) + " NOT INDEXED");
  if (!copied.ok()) {
    return check_refusal(conn, "copy", table, copied.error().text,
                         refused_row(table, copied.error().text));
  }
  QS_TRY(check_values(conn, rules));
  return Status::Ok();
}

// The copy's AUTOINCREMENT counters, so that no id the shop once gave out
// is given again. SQLite never gives an id at or below the largest one
// present, whatever a counter says.
Status copy_counters(db::Connection& conn, const std::vector<std::string>& tables) {
  QS_TRY(db::execute_sql(conn, "DELETE FROM main.sqlite_sequence"));
  QS_ASSIGN_OR_RETURN(auto insert,
                      db::Statement::prepare(conn,
                                             "INSERT INTO main.sqlite_sequence (name, seq) SELECT "
                                             "name, seq FROM copy.sqlite_sequence WHERE name = ?"));
  for (const std::string& table : tables) {
    QS_TRY(insert.bind(1, table));
    QS_TRY(insert.execute());
    insert.reset();
  }
  return Status::Ok();
}

// The rows, counters and derived figures, in one transaction on `conn`,
// which has the copy attached as "copy". The program's triggers are set
// aside while the rows go in (the derived tables are counted once, at the
// end, instead of row by row) and put back as they were; so are its
// indexes that constrain nothing, which are built once from the sorted rows
// instead of entry by entry (UNIQUE ones stay: they judge the rows).
Status fill_from_copy(db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(
      const std::vector<std::string> triggers,
      db::query_texts(conn, "SELECT sql FROM main.sqlite_schema WHERE type = 'trigger'"));
  QS_ASSIGN_OR_RETURN(
      const std::vector<std::string> trigger_names,
      db::query_texts(conn, "SELECT name FROM main.sqlite_schema WHERE type = 'trigger'"));
  constexpr const char* kPlainIndexes =
      " FROM main.sqlite_schema AS s WHERE type = 'index' AND sql IS NOT NULL AND NOT "
      "(SELECT \"unique\" FROM pragma_index_list(s.tbl_name, 'main') AS i WHERE i.name = "
      "s.name)";
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> indexes,
                      db::query_texts(conn, std::string("SELECT sql") + kPlainIndexes));
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> index_names,
                      db::query_texts(conn, std::string("SELECT name") + kPlainIndexes));
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> tables, shop_tables(conn));
  QS_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin(conn, db::Transaction::Mode::kImmediate));
  for (const std::string& name : trigger_names) {
    QS_TRY(db::execute_sql(conn, "DROP TRIGGER main." + quoted_name(name)));
  }
  for (const std::string& name : index_names) {
    QS_TRY(db::execute_sql(conn, "DROP INDEX main." + quoted_name(name)));
  }
  for (const std::string& table : tables) QS_TRY(copy_rows(conn, table));
  for (const std::string& sql : indexes) QS_TRY(db::execute_sql(conn, sql));
  QS_TRY(copy_counters(conn, tables));
  QS_TRY(settle_counters(conn));
  QS_TRY(db::rebuild_derived_tables(conn));
  for (size_t i = 0; i < triggers.size(); ++i) {
    QS_ASSIGN_OR_RETURN(const int64_t present,
                        db::query_int(conn,
                                      "SELECT count(*) FROM main.sqlite_schema WHERE type = "
                                      "'trigger' AND name = ?",
                                      trigger_names[i]));
    if (present == 0) QS_TRY(db::execute_sql(conn, triggers[i]));
  }
  QS_TRY(check_references(conn));
  return tx.commit();
}

// SQLite attaches only a file whose text encoding matches the rebuilt file's
// (UTF-8), so a UTF-16 copy is refused here with the restore's own words.
Status check_text_encoding(const fs::path& copy) {
  QS_ASSIGN_OR_RETURN(auto conn, open_made_database(copy));
  QS_ASSIGN_OR_RETURN(const std::string encoding, db::query_text(conn, "PRAGMA encoding"));
  if (encoding == "UTF-8") return Status::Ok();
  return Error{std::string(kNotCurrentShopPrefix) + "its text is stored as " + encoding +
               ", and this program keeps a shop's text as UTF-8 only."};
}

Status check_integrity(const db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(const std::string verdict, db::query_text(conn, "PRAGMA integrity_check(1)"));
  if (verdict != "ok") return Error{std::string(kDamagedDatabasePrefix) + verdict};
  return Status::Ok();
}

}  // namespace

Status rebuild_restored_database(const fs::path& copy, const fs::path& rebuilt) {
  QS_TRY(check_text_encoding(copy));
  QS_ASSIGN_OR_RETURN(const bool checked, checked_in_place(copy));
  if (checked) return rename_made_file(copy, rebuilt);
  QS_ASSIGN_OR_RETURN(auto conn, open_made_database(rebuilt));
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  QS_TRY(db::init_database(conn));
  // A scratch file, deleted when the restore fails or is killed: nothing
  // of it needs to survive a power cut.
  QS_TRY(use_rollback_journal(conn));
  QS_TRY(db::execute_sql(conn, "PRAGMA synchronous = OFF"));
  // The file starts empty, so its opening gave it the smallest page cache;
  // the rows and indexes of a large shop go in faster through a large one.
  QS_TRY(db::execute_sql(conn, "PRAGMA cache_size = -131072"));
  // References are checked once, over every row, after the last table.
  QS_TRY(db::execute_sql(conn, "PRAGMA foreign_keys = OFF"));
  if (auto attached = attach_made_database(conn, copy, "copy"); !attached.ok()) {
    if (attached.error().text.starts_with(kScratchReplacedText)) return attached;
    return Error{std::string(kNotCurrentShopPrefix) + attached.error().text};
  }
  // The copied rows' ids are held to the bound by copy_rows, which names
  // the row it refuses.
  conn.watch_ids(false);
  const Status filled = fill_from_copy(conn);
  conn.watch_ids(true);
  (void)db::execute_sql(conn, "DETACH copy");
  QS_TRY(filled);
  QS_TRY(db::execute_sql(conn, "PRAGMA foreign_keys = ON"));
  QS_TRY(check_program_schema(conn));
  return check_integrity(conn);
}

}  // namespace qs::backup
