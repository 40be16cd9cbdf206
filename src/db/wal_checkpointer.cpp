#include "db/wal_checkpointer.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "db/database.h"

namespace qs::db {

void run_wal_checkpoints(std::stop_token stop, const std::string& db_path,
                         std::chrono::milliseconds period) {
  std::unique_ptr<Connection> conn;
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
    }
    // Nothing to copy costs a look at the log's index; a busy lock or a
    // rollback-journal database answer at once.
    sqlite3_wal_checkpoint_v2(conn->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
}

WalCheckpointer::WalCheckpointer(std::string db_path, std::chrono::milliseconds period)
    : thread_([path = std::move(db_path), period](std::stop_token stop) {
        run_wal_checkpoints(stop, path, period);
      }) {}

}  // namespace qs::db
