/*
 * Turns what SQLite and the program's own rules say about a database into either success or one
 * error text that a restore can show. The checks share no state and can run separately; each
 * returns at its first failure, so a message names one cause and not a full list. The rules for
 * values and the expected objects come from the program's own schema, not from the database being
 * judged.
 */
#include "backup/restore_checks.h"

#include <algorithm>

#include "backup/column_values.h"
#include "backup/rebuilt_database.h"
#include "backup/restored_copy.h"
#include "backup/schema_objects.h"
#include "core/roles.h"
#include "db/derived_tables.h"
#include "db/query_value.h"

namespace qs::backup {

Error refused_row(const std::string& table, const std::string& cause) {
  return Error{std::string(kRefusedRowPrefix) + "table \"" + table + "\": " + cause};
}

namespace {

// Both callers must select the child table first and the parent second, since the columns are read
// by position. A query that yields no row means that no reference is broken.
Status first_reference_missing(db::Statement& stmt) {
  QS_ASSIGN_OR_RETURN(const bool found, stmt.step());
  if (!found) return Status::Ok();
  QS_ASSIGN_OR_RETURN(const std::string table, stmt.get_text(0));
  QS_ASSIGN_OR_RETURN(const std::string parent, stmt.get_text(1));
  return refused_row(table, "a row refers to a missing row of \"" + parent + "\"");
}

}  // namespace

Status check_references(const db::Connection& conn) {
  // foreign_key_check reads the rows themselves, so it finds broken references even on a
  // connection where foreign_keys is off.
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn,
                                                        "SELECT \"table\", parent FROM "
                                                        "main.pragma_foreign_key_check LIMIT 1"));
  return first_reference_missing(stmt);
}

Status check_references(const db::Connection& conn, const std::string& table) {
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn,
                                                        "SELECT \"table\", parent FROM "
                                                        "pragma_foreign_key_check(?, 'main') "
                                                        "LIMIT 1"));
  // The name is bound as a value, so one holding quotes needs no escaping.
  QS_TRY(stmt.bind(1, table));
  return first_reference_missing(stmt);
}

namespace {

// The columns of users that sign-in reads.
bool read_by_sign_in(const ColumnRule& rule) {
  for (const char* column :
       {"id", "username", "password_hash", "role", "name", "mobile", "is_active"}) {
    if (rule.column == column) return true;
  }
  return false;
}

}  // namespace

Status check_accounts(const db::Connection& conn, const db::Connection& program) {
  QS_ASSIGN_OR_RETURN(TableRules rules, table_rules(program, "users"));
  std::erase_if(rules.columns, [](const ColumnRule& rule) { return !read_by_sign_in(rule); });
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> present, db::column_names(conn, "users"));
  // A missing column is refused by name before any value is read: a users table without mobile
  // gives "no such column: users.mobile".
  for (const ColumnRule& rule : rules.columns) {
    if (std::find(present.begin(), present.end(), rule.column) == present.end()) {
      return Error{std::string(kNotCurrentShopPrefix) + "no such column: users." + rule.column};
    }
  }
  QS_TRY(check_values(conn, rules));
  return Status::Ok();
}

Status check_administrator(const db::Connection& conn) {
  // IS 1 passes over a NULL flag as well as 0 or 2. Roles are judged below by is_admin_role, not
  // in SQL; with no active account the loop has nothing to accept and the check fails.
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> roles,
                      db::query_texts(conn, "SELECT role FROM main.users WHERE is_active IS 1"));
  for (const std::string& role : roles) {
    if (users::is_admin_role(role)) return Status::Ok();
  }
  return Error{kNoAdministratorText};
}

// The new file has exactly the program's objects, each with its own text.
Status check_program_schema(const db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto program, program_schema());
  QS_ASSIGN_OR_RETURN(const SchemaObjects wanted, schema_objects(program));
  QS_ASSIGN_OR_RETURN(const SchemaObjects present, schema_objects(conn));
  if (present == wanted) return Status::Ok();
  return Error{std::string(kNotCurrentShopPrefix) +
               "the rebuilt database does not match this program's schema."};
}

Result<std::vector<std::string>> shop_tables(const db::Connection& conn) {
  return db::shop_table_names(conn);
}

}  // namespace qs::backup
