#include "backup/schema_objects.h"

#include "db/init_database.h"

namespace qs::backup {
Result<SchemaObjects> schema_objects(const db::Connection& conn, const std::string& schema) {
  // `schema` is one of this program's own names ("main", or what it
  // attached a file as), never a file's.
  const std::string sql =
      "SELECT type, name, sql FROM \"" + schema +
      "\".sqlite_schema WHERE NOT ("
      "(type = 'table' AND name IN ('sqlite_sequence', 'sqlite_stat1', 'sqlite_stat4')) OR "
      "(type = 'index' AND name LIKE 'sqlite\\_autoindex\\_%' ESCAPE '\\' AND sql IS NULL))";
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  SchemaObjects objects;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) break;
    QS_ASSIGN_OR_RETURN(std::string type, stmt.get_text(0));
    QS_ASSIGN_OR_RETURN(std::string name, stmt.get_text(1));
    QS_ASSIGN_OR_RETURN(std::optional<std::string> text, stmt.get_optional_text(2));
    objects.emplace(std::make_pair(std::move(type), std::move(name)), std::move(text));
  }
  return objects;
}

Result<std::vector<std::string>> column_names(const db::Connection& conn, const std::string& table,
                                              const std::string& schema) {
  QS_ASSIGN_OR_RETURN(auto stmt,
                      db::Statement::prepare(conn, "SELECT name FROM pragma_table_info(?, ?)"));
  QS_TRY(stmt.bind(1, table));
  QS_TRY(stmt.bind(2, schema));
  std::vector<std::string> names;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) break;
    QS_ASSIGN_OR_RETURN(std::string name, stmt.get_text(0));
    names.push_back(std::move(name));
  }
  return names;
}

Result<db::Connection> program_schema() {
  QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(":memory:"));
  QS_TRY(db::init_database(conn));
  return conn;
}

}  // namespace qs::backup
