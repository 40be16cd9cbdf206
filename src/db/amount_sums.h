// Whether the sums the program forms over a shop's amounts stay in 64 bits.
// Each value is bounded (kMaxStoredAmount), but a sum grows with the rows:
// so each table's amounts, as magnitudes, summed over its rows and amount
// columns, are held to kMaxStoredSum (core/stored_values.h), checked before
// anything counts figures from the rows. SQLite's total() sums in floating
// point and never overflows, so the check itself cannot fail on the sums it
// looks for; a table's scan takes about a second at millions of rows,
// where a count of its figures ran for minutes before SQLite's bare
// "integer overflow".
//
// Thread safety: the connection belongs to the calling thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/stored_values.h"
#include "db/database.h"

namespace qs::db {

struct SumBeyondBound {
  std::string table;
  double sum = 0;  // the table's amounts as magnitudes, summed
};

// The first table of `schema` (of `conn`: "main" or an attached name) whose
// amounts (column_domains.h), as magnitudes, add up to more than `bound`;
// nullopt when none does. A table or column the file lacks counts nothing;
// a value that is no number counts as 0 (the value checks name it).
// SQLite's text on failure.
Result<std::optional<SumBeyondBound>> amount_sum_beyond_bound(const Connection& conn,
                                                              std::string_view schema = "main",
                                                              int64_t bound = kMaxStoredSum);

// Fails with "This expense cannot be saved: with it, table "expenses" would
// hold more than it may: " + sum_beyond_bound(<sum>) + ". Nothing was
// saved: check the amount." when `amount` added to the
// expenses' amounts would take them past kMaxStoredSum, which the backup
// and the restore hold. Every expense is above 0 (the table's CHECK), so
// their magnitudes are their maintained total (expense_totals,
// maintained_figures.h): one row read whatever the shop's size. SQLite's
// text on failure.
Status check_expense_sum_room(const Connection& conn, int64_t amount);

}  // namespace qs::db
