// Whether the sums the program forms over a shop's amounts stay in 64 bits.
// Each value is bounded (kMaxStoredAmount), but a sum grows with the rows:
// so each table's amounts, as magnitudes, summed over its rows and amount
// columns, are held to kMaxStoredSum (core/stored_values.h): at every write
// by the figure that triggers keep (amount_magnitudes,
// maintained_figures.h), and over the rows, by the start, the backup and
// the restore, before anything counts figures from them. SQLite's total()
// sums in floating point and never overflows, so the scan cannot fail on
// the sums it looks for; a table's scan takes about a second at millions
// of rows, where a count of its figures ran for minutes before SQLite's
// bare "integer overflow".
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
  std::string sum;  // the table's amounts as magnitudes, summed, as a whole number
};

// The first table of `schema` (of `conn`: "main" or an attached name) whose
// amounts (column_domains.h), as magnitudes, add up to more than `bound`;
// nullopt when none does: exactly, as the writes are judged, for whole
// numbers. A table or column the file lacks counts nothing; a value that
// is no number counts as 0 (the value checks name it).
// SQLite's text on failure.
Result<std::optional<SumBeyondBound>> amount_sum_beyond_bound(const Connection& conn,
                                                              std::string_view schema = "main",
                                                              int64_t bound = kMaxStoredSum);

// "This cannot be saved: with it, table "<table>" would hold more than it
// may: its amounts would add up to more than 1000000000000000000 (as
// magnitudes), the bound for one table. Nothing was saved: check the
// amounts entered." The refusal of every write that would take a table's
// maintained sum (amount_magnitudes, maintained_figures.h) past
// kMaxStoredSum, which the start, the backup and the restore hold over the
// rows: whatever the command, the import or the hand that writes.
std::string table_sum_refusal(std::string_view table);

}  // namespace qs::db
