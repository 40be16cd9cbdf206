// The one rule of what each column of a shop's tables may hold, derived from
// the program's own schema, which the start of a shop and the restore both
// hold (init_database.h, backup/column_values.h), so that a shop the program
// opens is one it can back up and restore: each value is of a type its
// column's declared type admits (an INTEGER column holds integers, a REAL or
// NUMERIC one integers or reals, a TEXT one text, a BLOB or untyped one
// anything), NULL stands only where the column allows it, a flag (an INTEGER
// column named is_…, …_required or …_enabled) holds 0 or 1, an id or counter
// lies within the bound of ids (core/stored_values.h, column_domains.h) and
// a number counter's width (number_sequences.pad_length) within 0 to 65535.
// SQLite itself holds a value only to its column's affinity, which keeps text
// such as "lots" in an INTEGER column as it is.
//
// Values of the right type that the entry commands would not take are kept
// (stored_value_mending.h brings them into the rules where they have one
// reading, and logs those it keeps): a date or time written in no form the
// program reads, and an amount, rate or quantity beyond the bound of one
// amount (the bound of a table's sum, amount_sums.h, keeps every sum inside
// 64 bits). The program's readers show such a value as it stands.
//
// A NULL in a column with a declared default is allowed but not kept: the
// program's own writers always store a value there, and its SQL filters and
// sums (`is_void = 0`, `grand_total - amount_paid`) would pass over a NULL
// that its readers take as the default. A restore stores the default
// instead (filled_value); for a flag that grants something (an account's
// `is_active`) it stores 0, as the readers take a NULL there.
//
// Thread safety: the connections belong to the calling thread; the rules are
// plain values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

enum class ValueKind {
  kInteger,
  kFlag,
  kNumber,
  kText,
  kAny,
  kAmount,
  kDate,
  kTimestamp,
  kId,
  kWidth,
};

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

// Registers the program's SQL function `name` of `args` arguments (-1: any)
// on `conn`, deterministic and for the program's own statements only
// (never a schema object's), unless it is registered already: SQLite
// refuses to register a function again while a statement of the
// connection is open. Returns SQLite's text on failure.
Status register_rule_function(const Connection& conn, const char* name, int args,
                              void (*function)(sqlite3_context*, int, sqlite3_value**));

// `name` (a table or column of the program's own schema) quoted for SQL.
std::string quoted_name(std::string_view name);

// The rules of every column of `table` as the main database of `program`
// declares it. Returns SQLite's text on failure.
Result<TableRules> table_rules(const Connection& program, const std::string& table);

// The SQL that reads `rule`'s column with a NULL as its declared default.
std::string filled_value(const ColumnRule& rule);

// A value that breaks its column's rule: the column, and what it holds where
// ("text where a number belongs (the row with id 7)", "a fraction where a
// whole number belongs", "2 where 0 or 1 belongs", id_beyond_bound's text,
// "70000 is not a width from 0 to 65535", each followed by the row named by
// its key when the table has one).
struct BrokenValue {
  std::string column;
  std::string cause;
};

struct ValuesVerdict {
  std::optional<BrokenValue> broken;  // the first row's that breaks a rule
  bool default_left_null = false;     // a column with a declared default holds a NULL
};

// Judges every row of main.<rules.table> of `conn` in one pass over the table,
// reading it alone (NOT INDEXED), through an SQL function this registers on
// `conn` (for the program's own statements only, never a schema object's).
// Returns SQLite's text on failure.
Result<ValuesVerdict> judge_values(const Connection& conn, const TableRules& rules);

}  // namespace qs::db
