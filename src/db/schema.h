// The shape of the shop's database: 19 tables and 31 indexes, created on a
// new file or added where missing on an older one. No statement here writes
// a row.
//
// The shape grows in numbered steps; a file's `PRAGMA user_version` is the
// last step it has, so a start knows what is already done without trying it:
//   1. the original 19 tables, 30 indexes and pickup_delivery's capture
//      columns;
//   2. orders.surcharge_type;
//   3. idx_orders_outstanding, over the orders not cancelled, which answers
//      the balance owed per customer from the index alone (about 20x faster
//      on 200,000 orders);
//   4. idx_orders_outstanding with order_date at its end, so the customer
//      activity report reads from it alone too, and the report indexes of
//      db/added_indexes.h;
//   5. the orders list's index of db/added_indexes.h;
//   6. the maintained figures of db/maintained_figures.h, their triggers,
//      and a first count of them; the orders search's index of
//      db/added_indexes.h;
//   7. the payment, task and shop-count figures of db/maintained_figures.h,
//      with every figure table and trigger made anew and counted again (a
//      build of this step also made a full-text index of the order numbers,
//      which step 8 drops);
//   8. the order numbers' trigram table of db/order_search_index.h, its
//      triggers, and a first fill of it;
//   9. the per-day order figures and the per-customer payment figures of
//      db/maintained_figures.h, with every figure table and trigger made
//      anew and counted again, and the trigram tables of the customer names
//      and the payment references (db/order_search_index.h) with a first
//      fill; users.rights_changes and its trigger (db/account_changes.h);
//  10. the per-month payment and order figures and the per-customer
//      balances of db/maintained_figures.h with their indexes, with every
//      figure table and trigger made anew and counted again;
//  11. the payment register's index of db/added_indexes.h;
//  12. the shop's values brought into the rules of what a shop may hold
//      (db/stored_value_mending.h), once, for a file an earlier build or
//      the described program wrote;
//  13. the sums of the amounts' magnitudes per table of
//      db/maintained_figures.h, whose triggers hold each table to the bound
//      of sums at every write, with every figure table and trigger made
//      anew and counted again.
//
// Every function runs its statements one at a time on the caller's
// connection, inside whatever transaction the caller holds, and stops at the
// first failing statement with SQLite's error text, unless stated otherwise.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

inline constexpr int kTableCount = 19;
inline constexpr int kIndexCount = 31;
inline constexpr int64_t kSchemaVersion = 13;

// Whether `name` is one of the kTableCount tables of the shop (not SQLite's
// own, not a derived one).
bool is_shop_table(std::string_view name);

// Creates every table, each followed by its indexes, with plain CREATE
// statements: fails on the first object that exists already.
Status create_schema(Connection& conn);

// The tables a start needs before its time slots are checked: settings,
// number_sequences, users, customers, customer_account_transactions,
// item_categories, items, services, item_service_prices, time_slots.
// Created only where missing; an existing table is left as it is.
Status create_missing_catalogue_tables(Connection& conn);

// The remaining nine tables, from orders to audit_logs, created only where
// missing. pickup_delivery is created in its older shape, without
// signature_path and coordinates; add_pickup_delivery_columns adds them.
Status create_missing_order_tables(Connection& conn);

// Creates each of the 31 indexes where missing. Fails when an existing table
// lacks a column that an index names.
Status create_missing_indexes(Connection& conn);

// Adds signature_path and coordinates at the end of pickup_delivery. The
// error of a column that exists already is dropped, so this never fails.
void add_pickup_delivery_columns(Connection& conn);

// Adds surcharge_type at the end of orders: the surcharge type in force when
// the order was made, so that later item edits price it the same way (NULL
// on orders made before it was kept). The error of a column that exists
// already is dropped, so this never fails.
void add_order_columns(Connection& conn);

}  // namespace qs::db
