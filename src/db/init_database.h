// Brings the database file to the current schema at every start and writes
// the rows a shop needs from its first start on.
#pragma once

#include <functional>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// Every start first puts the file in WAL where it is not (journal_mode.h).
//
// A file without a `settings` table is new: the schema, the default
// settings, the number sequences, the built-in administrator (its password
// the installation's initial one, hashed), the walk-in customer, the time
// slots, the expense categories and the built-in catalogue are written in one
// transaction, so a failure leaves the file as it was. Its `PRAGMA
// user_version` is the last schema step (schema.h).
//
// An existing file gets the tables, indexes and columns of every schema step
// after its `PRAGMA user_version`, then records the last step; the four
// default time slots while `time_slots` is empty, the first
// 43 default settings where their keys are missing, the sequences and the
// walk-in customer where missing, and the built-in administrator only while
// `users` holds no account at all (never beside a shop's own accounts, a
// restored shop's among them); stored rows are never changed, but that
// every start brings the shop's values into the rules of what a shop may
// hold where they have one reading (stored_value_mending.h), each change
// written to the audit log, and each value kept as it stands logged once.
// Then the built-in catalogue is seeded and corrected as on every start. A
// file that has every schema step, lacks none of these rows and holds
// nothing to mend gets no write at all: such a start succeeds on a full
// disk and on a connection that can only read. Last, the planner's
// statistics are refreshed where they are stale (refresh_statistics,
// database.h); a failure there does not fail the start.
//
// An existing file is checked first (check_shop_is_sound and
// check_shop_sums, start_checks.h) and its values after the set-up
// (check_shop_values), these reads beside each other (check_shop_around): a
// shop the program
// cannot use fails the start with kShopNotOpenedPrefix + what stops it +
// the way forward, so that every shop the program opens it can back up and
// restore.
//
// Uses the caller's open connection and neither opens nor closes one; must
// be called with no transaction open (asserted in debug builds). Returns the first error that
// stopped it: SQLite's text, or the hashing library's.
//
// An upgrade tells `progress` (when set) how far it has come, on the calling
// thread: (0, total) before its first long piece of work (an index built,
// figures counted, a search table filled), then (done, total) after each. A
// start with no schema step to add, and a new file, never call it.
using UpgradeProgress = std::function<void(int done, int total)>;
inline constexpr const char* kShopNotOpenedPrefix = "The shop was not opened: ";
Status init_database(Connection& conn, const UpgradeProgress& progress = {});

// The set-up of a restored shop's copy: init_database without progress,
// except that the built-in administrator is never written, whatever accounts
// the copy holds (its own accounts are the shop's, and an administrator
// with the installation's initial password would let in whoever knows it),
// and that the file is not checked: the restore checks it with its own
// texts, by the same rules.
Status init_restored_database(Connection& conn);

}  // namespace qs::db
