// The row behind SQLite's "CHECK constraint failed", named as a broken value
// is named (column_rules.h): its column and value, and the rule it breaks.
//
// Thread safety: the connection belongs to the calling thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/column_rules.h"
#include "db/database.h"

namespace qs::db {

// The first row of `schema`.`table` of `conn` that breaks one of the column
// CHECKs that `table_sql` (a CREATE TABLE text whose rules the caller
// trusts) declares: its column and "<value> breaks its rule "<rule>""
// ("-500 breaks its rule "amount > 0""); nullopt when none does. Returns
// SQLite's text on failure.
Result<std::optional<BrokenValue>> first_check_breaker(const Connection& conn,
                                                       const std::string& schema,
                                                       const std::string& table,
                                                       std::string_view table_sql);

// The table quick_check names in "CHECK constraint failed in <table>", or
// "" for another verdict.
std::string table_failing_check(const std::string& verdict);

}  // namespace qs::db
