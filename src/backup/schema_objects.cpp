/*
 * Reads a schema into a map keyed by type and name, and builds the in-memory database that gives
 * the program's own side of a comparison.
 */
#include "backup/schema_objects.h"

#include "db/init_database.h"

namespace qs::backup {
// The underscores in the LIKE pattern are escaped because a bare one matches any character.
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

Result<db::Connection> program_schema() {
  // An in-memory database lasts only as long as its connection, so the connection itself is
  // returned and must outlive every read of the schema.
  QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(":memory:"));
  QS_TRY(db::init_database(conn));
  return conn;
}

}  // namespace qs::backup
