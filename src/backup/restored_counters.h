// The counters a restored shop draws its next numbers and ids from, brought
// level with the rows it holds: a counter behind a number in use would make
// every new order fail on that number, and one near the end of its range
// could soon give no number at all, or ids the page cannot hold.
//
// Thread safety: the connection belongs to the calling thread.
#pragma once

#include "core/result.h"
#include "db/database.h"

namespace qs::backup {

// On the main database of `conn` (the program's own schema), inside the
// caller's transaction, after the copy's set-up has set back the used-up
// counters it could (db/stored_value_mending.h): raises each counter of
// number_sequences that the program draws from (db/sequences.h) to at least
// the highest number below the bound of ids its column holds under the
// counter's prefix (db::highest_number_in_use), and sets each AUTOINCREMENT
// counter of a shop table (sqlite_sequence) to the larger of its own and the
// table's highest id, in one row. Fails, naming the table, column and value
// (refused_value, column_values.h, with id_beyond_bound's text), when that
// lies beyond the bound of ids (kMaxStoredId, core/stored_values.h); with
// SQLite's text otherwise. A number counter beyond the bound, values of the
// wrong type and a counter's width (pad_length) outside 0 to 65535 are left
// to check_values.
Status settle_counters(db::Connection& conn);

}  // namespace qs::backup
