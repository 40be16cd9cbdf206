// What a restore makes live: a database built by the program itself, into
// which the rows of the checked copy (restored_copy.h) are copied table by
// table, by column name. Whatever the copy's own tables declared (a CHECK, a
// UNIQUE left out, a default, a damaged index), every row is judged by the
// program's own constraints, the derived tables and the order-number index
// are counted again from the rows, and every table, index and trigger is the
// program's own.
//
// A copy whose every object and header setting is already the program's own
// is checked where it is instead (checked_in_place.h), and rebuilt only when
// that check fails.
//
// Thread safety: any thread; both files belong to the caller.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace qs::backup {

inline constexpr const char* kRefusedRowPrefix =
    "The chosen file holds rows that this program does not accept, so nothing was restored. "
    "Choose another backup. Cause: ";
inline constexpr const char* kNoAdministratorText =
    "The chosen file has no active administrator, so nobody could sign in after the restore. "
    "Choose another backup. Nothing was restored.";

// Makes at `rebuilt` (a new file) a database of today's schema holding the
// rows of every table of the copy at `copy` that is not derived, the
// copy's AUTOINCREMENT counters, and derived tables filled from those rows:
// the copy itself, moved there, when it is checked in place, else a new
// database built from it.
// Every table's values are held to the rules of the program's schema
// (column_values.h) as its columns took them, and the counters are settled
// (restored_counters.h).
// Fails, leaving `copy` unread by anything else, with kRefusedRowPrefix +
// "table "<name>": " + SQLite's text for a row a constraint refuses (a
// reference to a missing row included: "a row refers to a missing row of
// "<parent>""), kRefusedRowPrefix + "table "<name>", column "<column>": " +
// what it holds for a value of the wrong kind, a row that breaks a CHECK
// (check_constraints.h), or an id or counter beyond the bound of ids,
// kNotCurrentShopPrefix + SQLite's text when the copy cannot be read beside
// the new file (a text encoding other than UTF-8), and kDamagedDatabasePrefix
// + SQLite's verdict when the new file fails integrity_check.
Status rebuild_restored_database(const std::filesystem::path& copy,
                                 const std::filesystem::path& rebuilt);

}  // namespace qs::backup
