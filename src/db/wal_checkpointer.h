// Copies the WAL back into the database from a thread of its own, so that
// the writers' commits seldom wait on that copy and its syncs. SQLite makes
// the commit that takes the log past 1,000 pages run a checkpoint before it
// returns; on a large shop copying a whole log's worth of pages took one
// create_order in a few hundred from a few milliseconds to 100 ms and more.
//
// Every kCheckpointPeriod the thread runs a PASSIVE checkpoint: it copies
// what no reader still needs and never waits for a lock, so writers and
// readers go on while it runs. A writer's own checkpoint then finds the log
// copied but for its last few commits. That checkpoint stays (SQLite's
// default, on every connection): only a checkpoint that ends between two
// write transactions lets the next one start the log over from its
// beginning, which a writer that never pauses gives only itself, and it
// keeps the log bounded in a process without this thread.
//
// A reader that holds an old snapshot keeps the log from starting over, so
// writers beside it make it grow. Once a checkpoint has copied such a log
// whole (the reader has gone), the thread empties it (a TRUNCATE
// checkpoint) as soon as no reader is left in it and no writer holds the
// lock: its connection never waits for either, so writers are never held
// up. A log that a writer starts over first is cut back by the writers'
// journal_size_limit (journal_mode.h).
//
// A checkpoint cut off (the process killed) is finished by the next one;
// the database never depends on it for a commit.
//
// Thread safety: a WalCheckpointer is made and destroyed on one thread; its
// work runs on its own.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

namespace qs::db {

inline constexpr std::chrono::milliseconds kCheckpointPeriod{100};

// Runs a checkpoint of `db_path` every `period` until `stop`, on the
// caller's thread, with a connection of its own (opened again after a
// failed open). Failures are silent: the next period tries again.
void run_wal_checkpoints(std::stop_token stop, const std::string& db_path,
                         std::chrono::milliseconds period);

// run_wal_checkpoints on a thread of its own, from construction until
// destruction; the destructor stops it and waits for it.
class WalCheckpointer {
 public:
  explicit WalCheckpointer(std::string db_path,
                           std::chrono::milliseconds period = kCheckpointPeriod);
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

 private:
  std::jthread thread_;
};

}  // namespace qs::db
