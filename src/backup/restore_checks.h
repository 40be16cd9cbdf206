// The checks that a database about to become live passes, however it was
// made (rebuilt_database.h, checked_in_place.h), with the restore's texts.
//
// Thread safety: the connections belong to the calling thread.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"

namespace qs::backup {

// `name` (a table or column of the program's own schema) quoted for SQL.
std::string quoted_name(const std::string& name);

// kRefusedRowPrefix + "table "<table>": " + `cause`.
Error refused_row(const std::string& table, const std::string& cause);

// Fails with refused_row(table, "a row refers to a missing row of
// "<parent>"") for the first row foreign_key_check finds, in every table or
// in `table` alone; SQLite's text on failure.
Status check_references(const db::Connection& conn);
Status check_references(const db::Connection& conn, const std::string& table);

// Checks the accounts of `conn` as sign-in will read them, with the rules
// of `program`'s users table (column_values.h): fails with refused_value for
// a column sign-in reads that breaks its rule, or for a password hash that
// check_password_hash refuses (core/password.h: not one this program can
// verify, or costlier than its bound), for a role that names none of the
// program's roles (users::role_named) naming the row's id, and with
// kNoAdministratorText when no active administrator is left (an active flag
// of 1 only). Reads only columns that every schema step has, so it judges a
// copy before its set-up. SQLite's text on failure.
Status check_accounts(const db::Connection& conn, const db::Connection& program);

// Stores each account's role by its own name (users::role_named: "admin"
// becomes "ADMIN"), after check_accounts passed. SQLite's text on failure.
Status store_role_names(db::Connection& conn);

// Fails with kNotCurrentShopPrefix + a sentence when the database's objects
// or their texts are not exactly the program's; SQLite's text on failure.
Status check_program_schema(const db::Connection& conn);

// The tables whose rows are the shop's own, by name: every table of the
// database but SQLite's and the derived ones (derived_tables.h). Returns
// SQLite's text on failure.
Result<std::vector<std::string>> shop_tables(const db::Connection& conn);

// The first column of every row `sql` answers. Returns SQLite's text on
// failure.
Result<std::vector<std::string>> query_texts(const db::Connection& conn, const std::string& sql);

}  // namespace qs::backup
