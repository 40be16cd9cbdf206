// A shop's rows brought into the one set of rules of what a shop may hold
// (core/stored_values.h, db/column_rules.h, core/roles.h), which the
// commands that enter values and the restore hold too. Every start of an
// existing shop (init_database.h) and every restored copy run it, so that a
// shop the program opens and backs up is one it can restore, with the same
// rows in its log.
//
// A value with one reading is stored in the program's own form; a value
// with none is kept, the shop stays usable, and the audit log says so once
// (a later start or restore that finds the same value writes no second
// row):
// - a NULL in a column whose NULL stands for a value (null_stands_for) is
//   stored as that value (not logged: every reader already shows it so);
// - a date or timestamp column's text in another form with one reading
//   (core/value_readings.h: "2026-3-5") is stored in the stored form
//   ("VALUE_CORRECTED"); a text with none ("soon") is kept
//   ("VALUE_NOT_READABLE", with the reason);
// - an amount, rate or quantity beyond the bound of one amount is kept
//   ("VALUE_BEYOND_BOUND", with the reason): the entry commands refuse it
//   when it is entered again, and the bound of a table's sum, which the
//   restore holds, keeps every sum inside 64 bits;
// - a number counter (number_sequences.current_value) or a table's id
//   counter (sqlite_sequence) used up (at the bound of ids or past it),
//   while the numbers or ids in use leave room below it, is set back to the
//   highest in use
//   ("COUNTER_SET_BACK", with the counter's old and new values): the next
//   number or id is one no row holds, and one the page reads exactly;
// - an account's role in another letter case or with blanks around it is
//   stored by its role's name (role_named; "VALUE_CORRECTED");
// - a setting out of its range (db/settings.h: a tax rate of "15000" or
//   "-500", a delivery charge of "-5") is kept ("VALUE_NOT_READABLE", with
//   setting_out_of_range's reason) and read as its default until the owner
//   saves one in range;
// - an account whose role names none of the four roles is kept as it
//   stands ("VALUE_NOT_READABLE", with unknown_role_reason): it signs in
//   with none of the rights a role gives until the owner chooses its role;
// - an account whose password hash the program cannot check
//   (check_password_hash, core/password.h) is kept but made inactive
//   ("ACCOUNT_DEACTIVATED", with the reason), so that the owner sets its
//   password and makes it active again.
// Each audit row has no acting user; its entity is the table and the row's
// id (0 for a table's id counter), its details the column, the value found
// and the value stored (or the account's role and the reason).
// Values of another type than their column's (text in an amount column),
// and ids past the bound, have no reading here: the start and the restore
// name them (db/start_checks.h, backup/column_values.h).
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <string>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// Brings every table of the shop (every table but SQLite's and the derived
// ones) and its counters into the rules as above, inside the caller's
// transaction (which it writes only where something is mended); `now`
// stamps the audit rows. Fails with SQLite's text.
Status mend_stored_values(Connection& conn, const std::string& now);

}  // namespace qs::db
