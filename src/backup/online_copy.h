// Copies one database into another with SQLite's online backup, in one pass:
// the copy is a consistent snapshot of one moment, and a writer on another
// connection cannot make it start over (stepping a few pages at a time with
// pauses would restart on every commit and never finish under a busy
// counter).
//
// Thread safety: the connections belong to the calling thread.
#pragma once

#include "core/result.h"
#include "db/database.h"

namespace qs::backup {

// Copies the "main" database of `from` over the "main" database of `to`.
// While either side is busy or locked the step is retried after a short
// pause, for a few seconds at most. Fails with SQLite's text; a failed copy
// leaves `to` as it was.
Status copy_database(const db::Connection& from, const db::Connection& to);

// Sets the rollback journal on `conn`'s database, so the file opens by
// itself with no -wal file beside it, whatever the source's journal mode.
Status use_rollback_journal(const db::Connection& conn);

}  // namespace qs::backup
