// What a database file is made of, read from its schema: the objects a
// restore compares with the program's own.
//
// Thread safety: the connections belong to the calling thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "db/database.h"

namespace qs::backup {

// Each object of a schema by (type, name), with its SQL text (none for the
// indexes SQLite makes by itself). SQLite's own tables (the AUTOINCREMENT
// counters, the planner's statistics) and the indexes behind UNIQUE and
// PRIMARY KEY constraints are left out.
using SchemaObjects = std::map<std::pair<std::string, std::string>, std::optional<std::string>>;

// The objects of the database `schema` ("main" or an attached name) of
// `conn`. Returns SQLite's text on failure.
Result<SchemaObjects> schema_objects(const db::Connection& conn,
                                     const std::string& schema = "main");

// The schema this program creates today: a fresh database set up in memory
// by the same code that every start runs.
Result<db::Connection> program_schema();

}  // namespace qs::backup
