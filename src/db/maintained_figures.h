// Figures kept up to date by the database itself, so that counters and
// all-time reports cost what they show instead of the shop's whole history:
//   - customer_order_figures: per customer, over the orders that are not
//     cancelled, their count, totals, paid sums and newest order date, and
//     the same for those that still owe (grand_total > amount_paid), with
//     the count of those also not marked PAID;
//   - order_status_figures: per order status, the count, the totals and the
//     balance of the orders not marked PAID;
//   - open_order_due_dates: per expected delivery date, the orders neither
//     completed nor cancelled;
//   - item_sales_days and item_sales_totals: per order date (and over all
//     dates), item name and service name, the lines of the orders that are
//     not cancelled with their quantity and revenue;
//   - expense_totals: per is_void value, the expenses' count and amount;
//   - payment_day_totals and payment_method_totals: per stored payment date
//     and method (and per method over all dates), the payments' count, void
//     ones included, and the sum of those not void (and, per day, their
//     count);
//   - customer_payment_figures: per customer, the payments' count, void
//     ones included, and the sum of those not void, for the register's
//     search by name;
//   - order_day_figures: per order date and status ('' for none), every
//     order's count, the sums of its money columns and of its lines'
//     quantities, for the report pages' footers over any range;
//   - order_month_figures and order_total_figures: the same per month
//     (substr(order_date, 1, 7)) and status, and per status over all
//     dates, kept from order_day_figures and order_month_figures in turn;
//   - payment_month_totals: payment_day_totals per month of the stored
//     date, method and month of its calendar date ('' for none);
//   - customer_balances: per customer, the name, the opening balance (the
//     sum of the account entries) and what the orders not cancelled still
//     owe (spend less paid), for the outstanding list; its indexes walk the
//     customers who owe in each of the list's sorts;
//   - shop_counts: named numbers, the orders with an expected date that
//     are neither completed nor cancelled ("open_dated_orders"), the
//     customers with an order that still owes and is not marked PAID
//     ("owing_customers"), and the customers with either balance above 0
//     with the sums of both ("outstanding_customers",
//     "outstanding_opening_cents", "outstanding_order_cents"); its rows
//     stay when they reach 0;
//   - task_totals: per status, the pickup and delivery tasks;
//   - amount_magnitudes: per table that holds amounts, the magnitudes of
//     its amounts summed over its rows and amount columns, whose triggers
//     refuse a write that takes it past the bound of sums (amount_sums.h).
// Triggers of the schema keep them, inside the transaction of whatever
// statement changes orders, order_items, payments, expenses,
// pickup_delivery, customers, customer_account_transactions or
// item_service_prices (and the
// owing customers and balances as customer_order_figures moves, the month
// and all-time figures as the finer ones move), so every write path
// (commands, imports, hand-made SQL) keeps them without code of its own. A
// row whose count falls to zero is deleted, so each table holds exactly what
// its recount (the GROUP BY queries in maintained_figures.cpp) answers. An
// amount_paid that is NULL counts as 0.
//
// Every function runs on the caller's connection inside whatever
// transaction it holds and answers SQLite's text on failure.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

inline constexpr int kFigureTableCount = 17;
// The indexes install_maintained_figures makes on the figure tables.
inline constexpr int kFigureIndexCount = 9;

// Drops every figure table and every trigger named figures_* that the file
// holds, creates the current tables, fills them from a full recount (the
// per-method payment, all-dates item and shop figures are summed from the
// per-day and per-customer ones, not counted again), then creates the
// triggers. A schema step that adds or changes a figure or a trigger
// body runs it again, so no file keeps an older trigger.
Status install_maintained_figures(Connection& conn);

// The names of the figure tables, in the order they are made.
std::vector<std::string> figure_table_names();

// Whether the figure table `table` holds exactly the rows that
// install_maintained_figures would write there: its rows, told by a keyed
// digest (row_set_digest.h), against the count from the rows it describes,
// or against its fill from the figure tables counted before it. True for
// every figure table: every figure equals a full recount. Only reads, so
// each table may be told on a connection of its own. False for a name that
// is no figure table's. Returns SQLite's text on failure (a sum beyond 64
// bits among them).
Result<bool> figure_table_equals_count(const Connection& conn, const std::string& table);

// The names of the figure tables whose rows differ from a full recount;
// empty when every figure is right.
Result<std::vector<std::string>> figures_differing_from_recount(const Connection& conn);

}  // namespace qs::db
