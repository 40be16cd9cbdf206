// Indexes for the dashboard and the reports, part of step 4 of the schema
// (db/schema.h). Each was measured on 200,000 orders
// over three years (bench/bench_reports.cpp) and lets a figure be read from
// an index alone instead of the whole table:
//   - idx_payments_day: payments by calendar date (SQLite's DATE() of the
//     stored text, as the queries compare it), void or not, with the amount;
//   - idx_orders_date_totals: a day range's orders with status and total;
//   - idx_orders_unpaid: only the orders that still owe, for the unpaid
//     balance and the number of customers who owe it;
//   - idx_orders_open: only the orders neither completed nor cancelled, by
//     expected date, for the overdue queue.
// The two partial indexes state their conditions in the queries' own words;
// SQLite uses such an index only for a query whose WHERE repeats them.
//
// Runs on the caller's connection inside whatever transaction it holds.
#pragma once

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

inline constexpr int kReportIndexCount = 4;

// Creates each report index where missing; fails with SQLite's text.
Status create_report_indexes(Connection& conn);

}  // namespace qs::db
