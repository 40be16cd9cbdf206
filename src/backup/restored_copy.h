// The unpacked copy of a restore, made a whole, current shop database before
// the live database is touched: a file that cannot become one is refused
// while the live file is still exactly as it was.
//
// The copy is checked against the schema this program itself creates (a
// fresh database set up in memory by the start's own schema code), never
// against a list kept by hand, so a table, column, trigger or view that a
// later schema step adds is expected from then on without changes here.
// Objects the program does not define are refused rather than dropped: a
// file that carries its own triggers or views was changed by another hand,
// and its rows cannot be trusted either.
//
// Thread safety: any thread; the copy belongs to the caller.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace qs::backup {

inline constexpr const char* kNotBackupText =
    "The chosen file is not a backup of this program: it is not a database at all. Choose a "
    "backup_....zip file from the backups folder, or a copy of laundry.db. Nothing was restored.";
inline constexpr const char* kNotShopDatabaseText =
    "The chosen file is not a Quorvel Sudvance database: it lacks the shop's tables. Choose a "
    "backup_....zip file from the backups folder, or a copy of laundry.db. Nothing was "
    "restored.";
inline constexpr const char* kNotCurrentShopPrefix =
    "The chosen file looks like a shop database but cannot be brought up to date, so nothing was "
    "restored. Choose another backup. Cause: ";
inline constexpr const char* kDamagedDatabasePrefix =
    "The chosen file is a damaged database, so nothing was restored. Choose another backup. "
    "Cause: ";
inline constexpr const char* kNewerProgramText =
    "The chosen backup was made by a newer version of Quorvel Sudvance. Update this program, "
    "then restore it. Nothing was restored.";
inline constexpr const char* kForeignObjectPrefix =
    "The chosen file was changed by another program and was not restored: it holds ";

// Brings the database file `copy` to today's schema and checks it, in this
// order: it opens with defensive mode on and untrusted schema objects off;
// passes quick_check (kNotBackupText for a file that is not a database,
// check_refusal's text naming the row for a broken CHECK, check_constraints.h,
// kDamagedDatabasePrefix + SQLite's verdict otherwise); holds the shop's
// tables (kNotShopDatabaseText); was not made by a newer program
// (kNewerProgramText); holds no trigger, view or virtual table whose name
// the program does not define and no earlier build made
// (kForeignObjectPrefix + which); has accounts sign-in can read
// (check_accounts, restore_checks.h: kRefusedRowPrefix naming the column);
// holds no table whose amounts add up beyond the bound of sums
// (db/amount_sums.h: kRefusedRowPrefix naming the table);
// runs the schema set-up of every start without writing any account, which
// brings its values into the rules of what a shop may hold, as the start of
// an older shop does (init_restored_database, db/stored_value_mending.h:
// each role stored by its own name, an account with another role or a
// password hash the program cannot check kept but made inactive, dates and
// times of one reading stored in their stored forms; kNotCurrentShopPrefix
// + SQLite's text); then has an active administrator (check_administrator:
// kNoAdministratorText), every table and column of today's schema but the
// derived tables, no object the program does not define, and every
// trigger, view and virtual table with the program's own text (the same
// texts); last, "setup_complete" is set to "true" (the copy has an active
// administrator). The copy is changed in
// place whatever the outcome; nothing else is opened. Its rows are judged
// by rebuild_restored_database (rebuilt_database.h).
Status prepare_restored_copy(const std::filesystem::path& copy);

}  // namespace qs::backup
