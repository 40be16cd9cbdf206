// One page of a report whose answer is a row per order, payment or task: the
// rows of the whole report's query at a window, and the counts and sums its
// footer shows, read by SQL over everything the filters find.
//
// Thread safety: pure functions; the queries use only the connection passed
// in.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/result.h"
#include "db/database.h"
#include "db/filtered_query.h"

namespace qs::reports {

// The most rows a report lets SQLite gather and sort for one call (it holds
// them in memory until the last is sorted); where a report's filters find
// more, it walks an index that gives its order instead, which costs a pass
// over that index: at 1,000,000 orders a pass takes about as long as
// sorting this many rows.
inline constexpr int64_t kMostRowsSorted = 50000;

// Appends " LIMIT ? OFFSET ?" with the window bound. Fails, leaving the
// query as it was, with check_page_window's texts (orders/list_page.h).
Status add_page_window(db::FilteredQuery& query, int64_t limit, int64_t offset);

// Reads the first row of `totals` (one COUNT or SUM per column) into `out`,
// column 0 into the first target and so on. Returns SQLite's text, or the
// strict reader's for a value that is not an integer, on failure.
Status read_totals(const db::Connection& conn, const db::FilteredQuery& totals,
                   std::initializer_list<int64_t*> out);

}  // namespace qs::reports
