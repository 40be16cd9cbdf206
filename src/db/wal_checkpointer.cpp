#include "db/wal_checkpointer.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "db/database.h"
#include "db/journal_mode.h"

namespace qs::db {
namespace {

// Each page in the log comes after a header of its own.
constexpr int64_t kFrameHeaderBytes = 24;

int64_t page_size_of(Connection& conn) {
  constexpr int64_t kDefault = 4096;
  Result<Statement> stmt = Statement::prepare(conn, "PRAGMA page_size");
  if (!stmt.ok() || !stmt->step_row().ok()) return kDefault;
  const Result<int64_t> size = stmt->get_int(0);
  return size.ok() ? *size : kDefault;
}

}  // namespace

void run_wal_checkpoints(std::stop_token stop, const std::string& db_path,
                         std::chrono::milliseconds period) {
  std::unique_ptr<Connection> conn;
  int64_t page_size = 0;
  std::mutex mutex;
  std::condition_variable_any wake;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (wake.wait_for(lock, stop, period, [] { return false; }) || stop.stop_requested()) {
        return;
      }
    }
    if (conn == nullptr) {
      auto opened = Connection::open(db_path);
      if (!opened.ok()) continue;
      conn = std::make_unique<Connection>(std::move(opened).value());
      sqlite3_busy_timeout(conn->handle(), 0);
      page_size = page_size_of(*conn);
    }
    // Nothing to copy costs a look at the log's index; a busy lock or a
    // rollback-journal database answer at once.
    int log_frames = 0;
    int copied_frames = 0;
    if (sqlite3_wal_checkpoint_v2(conn->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_frames,
                                  &copied_frames) != SQLITE_OK) {
      continue;
    }
    // A log longer than usual, now copied whole: a reader kept it from
    // starting over. Once no reader is left in it, it is emptied; while one
    // is, or a writer holds the lock, the attempt answers at once (this
    // connection never waits) and the next period tries again.
    if (log_frames == copied_frames &&
        int64_t{log_frames} * (page_size + kFrameHeaderBytes) > kUsualLogBytes) {
      sqlite3_wal_checkpoint_v2(conn->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                nullptr);
    }
  }
}

WalCheckpointer::WalCheckpointer(std::string db_path, std::chrono::milliseconds period)
    : thread_([path = std::move(db_path), period](std::stop_token stop) {
        run_wal_checkpoints(stop, path, period);
      }) {}

}  // namespace qs::db
