// What the start of an existing shop checks before the program opens it:
// that the file is sound and that every value is one the program can use,
// by the one rule of what a shop may hold (column_rules.h) that its backup
// and restore hold too. A shop the start opens is then one whose backup is
// made and restores; one it does not open gets a sentence naming what
// stops it and the way forward.
//
// Thread safety: uses only the connection passed in, and readers of its
// file that check_shop_around opens and closes itself.
#pragma once

#include <functional>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// Fails, with kShopNotOpenedPrefix (init_database.h) + "its database is
// damaged (<SQLite's verdict>)" and the way forward, where quick_check (the
// check a restore runs first) finds a damaged page or index; with the row
// that breaks a CHECK of its table named (column_checks.h: "table
// "item_service_prices", column "price": -5 breaks its rule "price >= 0"")
// where that is what it finds.
Status check_shop_is_sound(const Connection& conn);

// Fails, with kShopNotOpenedPrefix + "table "<table>": " + sum_beyond_bound's
// text and the way forward, for a table whose amounts add up beyond the
// bound of sums (amount_sums.h): before any figure is counted from them.
Status check_shop_sums(const Connection& conn);

// Fails, with kShopNotOpenedPrefix + "table "<table>", column "<column>": "
// + the broken value and its row (judge_values) and the way forward, for the
// first value of a shop table (shop_table_names) that breaks its column's
// rule. Reads every row of every shop table once. SQLite's text on failure.
Status check_shop_values(const Connection& conn);

// The start of an existing shop on `conn`: check_shop_is_sound, then
// check_shop_sums, then `set_up` (which brings the file to this build's
// schema and its values into the rules), then check_shop_values; returns
// the first failure in that order, and `set_up` runs only on a sound file
// whose sums are in bound. For a shop in a file the reads run beside each
// other on readers of their own before `set_up`: quick_check on one, the
// sums on `conn`, and (for a file already at this build's schema step) the
// values table by table on the others and `conn`. The values are read again
// after `set_up` only where it wrote something; a shop in memory, or one
// opened without room for the readers' index file, is read in turn on
// `conn`. `conn` has no transaction open; it is the only connection that
// writes, and the readers are closed before `set_up` runs.
Status check_shop_around(Connection& conn, const std::function<Status()>& set_up);

}  // namespace qs::db
