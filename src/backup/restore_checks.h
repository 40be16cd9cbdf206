// The checks that a database about to become live passes, however it was
// made (rebuilt_database.h, checked_in_place.h), with the restore's texts.
//
// Thread safety: the connections belong to the calling thread.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "db/column_rules.h"
#include "db/database.h"

namespace qs::backup {

using db::quoted_name;

// kRefusedRowPrefix + "table "<table>": " + `cause`.
Error refused_row(const std::string& table, const std::string& cause);

// Fails with refused_row(table, "a row refers to a missing row of
// "<parent>"") for the first row foreign_key_check finds, in every table or
// in `table` alone; SQLite's text on failure.
Status check_references(const db::Connection& conn);
Status check_references(const db::Connection& conn, const std::string& table);

// Checks the accounts of `conn` as sign-in will read them, with the rules
// of `program`'s users table (column_values.h): fails with refused_value for
// a column sign-in reads that breaks its rule. Reads only columns that every
// schema step has, so it judges a copy before its set-up, which brings the
// roles and the accounts nobody can sign in with into the rules
// (db/stored_value_mending.h). SQLite's text on failure.
Status check_accounts(const db::Connection& conn, const db::Connection& program);

// Fails with kNoAdministratorText when no account is an active (an active
// flag of 1 only) administrator (users::role_named). SQLite's text on
// failure.
Status check_administrator(const db::Connection& conn);

// Fails with kNotCurrentShopPrefix + a sentence when the database's objects
// or their texts are not exactly the program's; SQLite's text on failure.
Status check_program_schema(const db::Connection& conn);

// The tables whose rows are the shop's own, by name (db::shop_table_names:
// every table of the database but SQLite's and the derived ones). Returns
// SQLite's text on failure.
Result<std::vector<std::string>> shop_tables(const db::Connection& conn);

}  // namespace qs::backup
