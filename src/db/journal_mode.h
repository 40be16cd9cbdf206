// The database runs in SQLite's WAL journal: a commit writes and syncs one
// file, and readers and the writer do not wait for each other. WAL asks three
// things of the program: switching to it, folding the log back into the
// database on exit (both here), and turning a backup copy back into a file
// that opens alone (the backup area's use_rollback_journal).
//
// Each function runs on the caller's connection, outside any transaction.
#pragma once

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// The log's usual size at most: the writers' run between two checkpoints
// (SQLite's own comes at 1,000 pages of 4 KiB). Every connection keeps it
// as its journal_size_limit, so a log that grew while a reader held an old
// snapshot is cut back to it when the next commit starts it over; and the
// checkpointer (wal_checkpointer.h) empties a log longer than this once no
// reader needs it.
inline constexpr int64_t kUsualLogBytes = int64_t{4} << 20;

// Puts the database in WAL unless it is already there, which reads and
// writes nothing. A file that cannot switch (no room on the disk, another
// connection open, a file system without shared memory) stays in the
// rollback journal, which works the same, only slower; the next start tries
// again. Never fails.
void use_wal_journal(Connection& conn);

// Copies every committed page of the WAL into the database and empties the
// WAL file, so that the database file alone holds everything. For the
// program's exit, after its other connections are closed. Fails with
// "database is locked" when another connection's read or write kept part of
// the log from being copied (nothing is lost: the log stays), or with
// SQLite's text.
Status checkpoint_wal(Connection& conn);

}  // namespace qs::db
