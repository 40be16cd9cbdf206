// The values a restored shop's rows may hold, derived from the program's own
// schema, so that the program's code can read every row it restores: each
// value is of a type its column's declared type admits (an INTEGER column
// holds integers, a REAL or NUMERIC one integers or reals, a TEXT one text,
// a BLOB or untyped one anything), NULL stands only where the column allows
// it, and a flag (an INTEGER column named is_…, …_required or …_enabled)
// holds 0 or 1, an amount, rate or quantity lies within the bound of
// stored amounts, an id or counter within the bound of ids, a date column holds a calendar date and
// a timestamp column a time as the program writes them (core/stored_values.h, db/column_domains.h),
// so that no sum or date function the program runs over the rows leaves its range and timestamps
// sort as their times. SQLite itself holds a value only to its column's affinity, which keeps text
// such as "lots" in an INTEGER column as it is.
//
// A NULL in a column with a declared default is allowed but not kept: the
// program's own writers always store a value there, and its SQL filters and
// sums (`is_void = 0`, `grand_total - amount_paid`) would pass over a NULL
// that its readers take as the default. The restore stores the default
// instead (filled_value); for a flag that grants something (an account's
// `is_active`) it stores 0, as the readers take a NULL there: an account is
// active only where it says so.
//
// Thread safety: the connections belong to the calling thread; the rules are
// plain values.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"

namespace qs::backup {

enum class ValueKind { kInteger, kFlag, kNumber, kText, kAny, kAmount, kDate, kTimestamp, kId };

struct ColumnRule {
  std::string column;
  ValueKind kind = ValueKind::kAny;
  bool nullable = true;
  // What a NULL of a column that may be NULL stands for, as SQL ("0",
  // "'RECEIVED'"): its declared default, or 0 for a flag that grants
  // something; empty when it has none.
  std::string default_value;
};

struct TableRules {
  std::string table;
  std::vector<ColumnRule> columns;
  // The column that names a row to the owner: "id", or the primary key of a
  // table without one (settings' "key"); empty when there is none.
  std::string key;
};

// The rules of every column of `table` as the main database of `program`
// declares it. Returns SQLite's text on failure.
Result<TableRules> table_rules(const db::Connection& program, const std::string& table);

// kRefusedRowPrefix + "table "<table>", column "<column>": " + `cause`.
Error refused_value(const std::string& table, const std::string& column, const std::string& cause);

// The SQL that reads `rule`'s column with a NULL as its declared default.
std::string filled_value(const ColumnRule& rule);

// Fails with refused_value naming the column and what it found ("text where
// a number belongs", "a fraction where a whole number belongs", "2 where 0
// or 1 belongs", amount_beyond_bound's, id_beyond_bound's, not_a_stored_date's or
// not_a_stored_timestamp's text, …) for a
// row of main.<rules.table> of `conn` that breaks a
// rule. Otherwise true, or false when a column with a declared default holds
// a NULL somewhere (filled_value). One pass over the table, reading it alone
// (NOT INDEXED), through an SQL function this registers on `conn` (for the
// program's own statements only, never a schema object's). Returns SQLite's
// text on failure.
Result<bool> check_values(const db::Connection& conn, const TableRules& rules);

}  // namespace qs::backup
