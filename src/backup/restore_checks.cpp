#include "backup/restore_checks.h"

#include <algorithm>

#include "backup/column_values.h"
#include "backup/rebuilt_database.h"
#include "backup/restored_copy.h"
#include "backup/schema_objects.h"
#include "core/password.h"
#include "core/utf8.h"
#include "db/derived_tables.h"
#include "db/query_value.h"
#include "users/roles.h"

namespace qs::backup {

std::string quoted_name(const std::string& name) {
  std::string out = "\"";
  for (const char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

Error refused_row(const std::string& table, const std::string& cause) {
  return Error{std::string(kRefusedRowPrefix) + "table \"" + table + "\": " + cause};
}

namespace {

Status first_reference_missing(db::Statement& stmt) {
  QS_ASSIGN_OR_RETURN(const bool found, stmt.step());
  if (!found) return Status::Ok();
  QS_ASSIGN_OR_RETURN(const std::string table, stmt.get_text(0));
  QS_ASSIGN_OR_RETURN(const std::string parent, stmt.get_text(1));
  return refused_row(table, "a row refers to a missing row of \"" + parent + "\"");
}

}  // namespace

Status check_references(const db::Connection& conn) {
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
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> present, column_names(conn, "users"));
  for (const ColumnRule& rule : rules.columns) {
    if (std::find(present.begin(), present.end(), rule.column) == present.end()) {
      return Error{std::string(kNotCurrentShopPrefix) + "no such column: users." + rule.column};
    }
  }
  QS_TRY(check_values(conn, rules));
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> hashes,
                      query_texts(conn, "SELECT password_hash FROM main.users"));
  for (const std::string& hash : hashes) {
    if (const Status usable = check_password_hash(hash); !usable.ok()) {
      return refused_value(
          "users", "password_hash",
          "a password hash this program cannot check (" + usable.error().text + ")");
    }
  }
  // Each role by the one rule of roles; a NULL is_active is inactive, as
  // sign-in reads it and as the restore stores it.
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn,
                                                        "SELECT id, role, is_active IS 1 FROM "
                                                        "main.users ORDER BY id"));
  bool administrator = false;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) break;
    QS_ASSIGN_OR_RETURN(const int64_t id, stmt.get_int(0));
    QS_ASSIGN_OR_RETURN(const std::string role, stmt.get_text(1));
    QS_ASSIGN_OR_RETURN(const bool active, stmt.get_bool(2));
    const auto named = users::role_named(role);
    if (!named) {
      const bool showable = role.size() <= 64 && is_valid_utf8(role);
      return refused_value("users", "role",
                           "the row with id " + std::to_string(id) + " holds " +
                               (showable ? "\"" + role + "\"" : std::string("a text")) +
                               ", which is none of ADMIN, MANAGER, CASHIER or DRIVER");
    }
    administrator = administrator || (active && *named == users::kAdminRole);
  }
  if (!administrator) return Error{kNoAdministratorText};
  return Status::Ok();
}

Status store_role_names(db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, "SELECT id, role FROM main.users"));
  std::vector<std::pair<int64_t, std::string>> renamed;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) break;
    QS_ASSIGN_OR_RETURN(const int64_t id, stmt.get_int(0));
    QS_ASSIGN_OR_RETURN(const std::string role, stmt.get_text(1));
    const auto named = users::role_named(role);
    if (named && *named != role) renamed.emplace_back(id, std::string(*named));
  }
  for (const auto& [id, role] : renamed) {
    QS_TRY(db::execute(conn, "UPDATE main.users SET role = ? WHERE id = ?", role, id));
  }
  return Status::Ok();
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

Result<std::vector<std::string>> query_texts(const db::Connection& conn, const std::string& sql) {
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  std::vector<std::string> out;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) return out;
    QS_ASSIGN_OR_RETURN(std::string text, stmt.get_text(0));
    out.push_back(std::move(text));
  }
}

Result<std::vector<std::string>> shop_tables(const db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(std::vector<std::string> tables,
                      query_texts(conn,
                                  "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND "
                                  "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
  const std::vector<std::string> derived = db::derived_table_names();
  std::erase_if(tables, [&](const std::string& t) {
    return std::find(derived.begin(), derived.end(), t) != derived.end();
  });
  return tables;
}

}  // namespace qs::backup
