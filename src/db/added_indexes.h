// Indexes added after the original schema, each with the schema step that
// added it (db/schema.h). Each was measured on 200,000 orders over three
// years (bench/bench_reports.cpp, bench/bench_orders.cpp).
// Step 4, for the dashboard and the reports, each letting a figure be read
// from an index alone instead of the whole table:
//   - idx_payments_day: payments by calendar date (SQLite's DATE() of the
//     stored text, as the queries compare it), void or not, with the amount;
//   - idx_orders_date_totals: a day range's orders with status and total;
//   - idx_orders_unpaid: only the orders that still owe, for the unpaid
//     balance and the number of customers who owe it;
//   - idx_orders_open: only the orders neither completed nor cancelled, by
//     expected date, for the overdue queue.
// Step 5, for the list that opens first:
//   - idx_orders_active: the orders list's default "ACTIVE" view, newest
//     first, without collecting and sorting every active order first.
// Step 6, for the orders search:
//   - idx_orders_search: the order number and customer of every order,
//     newest first, so a search walks a narrow index instead of every order
//     row and reads a row only for a match.
// Step 11, for the whole payment register:
//   - idx_payments_newest: the payments in the register's order (latest
//     timestamp, then highest id), so that the register is written as its
//     rows are read, without a sort that would hold them all.
// The partial indexes state their conditions in the queries' own words;
// SQLite uses such an index only for a query whose WHERE repeats them.
//
// Runs on the caller's connection inside whatever transaction it holds.
#pragma once

#include <cstdint>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

inline constexpr int kAddedIndexCount = 7;

// Creates, where missing, each index added by a step after `version` (0: all
// of them); fails with SQLite's text.
Status create_added_indexes(Connection& conn, int64_t version);

}  // namespace qs::db
