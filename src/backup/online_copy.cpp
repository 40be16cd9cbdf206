/*
 * Copies a whole database through SQLite's backup interface, waiting out locks up to a time limit,
 * and can then switch a database to the rollback journal.
 */
#include "backup/online_copy.h"

#include <chrono>
#include <thread>

namespace qs::backup {
namespace {

constexpr auto kBusyPause = std::chrono::milliseconds(50);
constexpr auto kBusyLimit = std::chrono::seconds(15);

}  // namespace

Status copy_database(const db::Connection& from, const db::Connection& to) {
  sqlite3_backup* raw = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (raw == nullptr) return to.last_error();
  // A steady clock, so setting the system time neither shortens nor extends the wait.
  const auto give_up = std::chrono::steady_clock::now() + kBusyLimit;
  int rc;
  for (;;) {
    // A page count of -1 asks for all remaining pages in this one step.
    rc = sqlite3_backup_step(raw, -1);
    // Extended codes keep the primary one in their low byte: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
    // SQLITE_BUSY.
    const int primary = rc & 0xff;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() >= give_up) {
      break;
    }
    std::this_thread::sleep_for(kBusyPause);
  }
  // Finishing writes the outcome into the destination's error state; an
  // unfinished copy is rolled back there.
  const int finished = sqlite3_backup_finish(raw);
  if (rc == SQLITE_DONE && finished == SQLITE_OK) return Status::Ok();
  const Error error = to.last_error();
  // When the destination holds no error of its own, the last step's code supplies the text.
  return error.text.empty() || error.text == "not an error" ? Error{sqlite3_errstr(rc)} : error;
}

Status use_rollback_journal(const db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, "PRAGMA journal_mode = DELETE"));
  QS_TRY(stmt.step());
  return Status::Ok();
}

}  // namespace qs::backup
