// The values a restored shop's rows may hold: the one rule of each column
// that the start holds too (db/column_rules.h), with the restore's refusal,
// so that the program's code can read every row it restores and a shop the
// program opens is one it can restore.
//
// Thread safety: the connections belong to the calling thread; the rules are
// plain values.
#pragma once

#include <string>

#include "core/result.h"
#include "db/column_rules.h"
#include "db/database.h"

namespace qs::backup {

using db::ColumnRule;
using db::filled_value;
using db::table_rules;
using db::TableRules;
using db::ValueKind;

// kRefusedRowPrefix + "table "<table>", column "<column>": " + `cause`.
Error refused_value(const std::string& table, const std::string& column, const std::string& cause);

// Fails with refused_value naming the column, what it found and the row
// (db::judge_values) for a row of main.<rules.table> of `conn` that breaks
// a rule. Otherwise true, or false when a column with a declared default
// holds a NULL somewhere (filled_value). Returns SQLite's text on failure.
Result<bool> check_values(const db::Connection& conn, const TableRules& rules);

}  // namespace qs::backup
