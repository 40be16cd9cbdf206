// Checkpoints on their own thread copy the log into the database while the
// writer commits and never checkpoints itself, and let the log start over
// instead of growing.
#include "db/wal_checkpointer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "db/init_database.h"
#include "db/journal_mode.h"
#include "support/initialized_database.h"
#include "support/patience.h"

namespace qs::db {
namespace {

namespace fs = std::filesystem;

class WalCheckpointerTest : public qs::testing::InitializedDatabaseTest {
 protected:
  // Commits `commits` rows of 2,000 bytes, one transaction each, through a
  // writer that never checkpoints itself.
  void write_burst(Connection& writer, int commits) {
    for (int i = 0; i < commits; ++i) {
      ASSERT_TRUE(execute(writer,
                          "INSERT INTO audit_logs (action, details, created_at) VALUES ('BUSY', "
                          "printf('%.2000c', 'x'), 't')")
                      .ok());
    }
  }
  // Whether the database file grows past `size` (within kPatience): the
  // rows' new pages reach it only through a checkpoint.
  bool database_grows_past(uintmax_t size) {
    return qs::testing::eventually([&] { return fs::file_size(path()) > size; });
  }
  // Whether a checkpoint has copied the whole log, synced and ended, so
  // that the next write may start the log over: in the WAL index (the -shm
  // file, SQLite's documented layout, native byte order) the checkpoint's
  // nBackfill (byte 96) has reached the log's mxFrame (byte 16).
  bool log_copied_whole() {
    std::ifstream index(path() + "-shm", std::ios::binary);
    char bytes[100];
    if (!index.read(bytes, sizeof bytes)) return false;
    uint32_t max_frame;
    uint32_t backfilled;
    std::memcpy(&max_frame, bytes + 16, sizeof max_frame);
    std::memcpy(&backfilled, bytes + 96, sizeof backfilled);
    return backfilled == max_frame;
  }
};

TEST_F(WalCheckpointerTest, CopiesTheLogAndLetsItStartOver) {
  auto writer = qs::testing::open_test_database(path());
  ASSERT_TRUE(writer.has_value());
  ASSERT_EQ(qs::testing::query_text(*writer, "PRAGMA journal_mode"), "wal");
  sqlite3_wal_autocheckpoint(writer->handle(), 0);
  // The test is about the log, not the disk's speed.
  ASSERT_TRUE(execute_sql(*writer, "PRAGMA synchronous = OFF").ok());

  WalCheckpointer checkpoints(path(), std::chrono::milliseconds(5));
  uintmax_t first_log = 0;
  for (int round = 0; round < 6; ++round) {
    const uintmax_t database_before = fs::file_size(path());
    write_burst(*writer, 300);
    if (round == 0) first_log = fs::file_size(path() + "-wal");
    ASSERT_TRUE(database_grows_past(database_before + 300 * 2000)) << "round " << round;
    // The rest of the copy and its sync, before the next round begins.
    ASSERT_TRUE(qs::testing::eventually([&] { return log_copied_whole(); })) << "round " << round;
  }
  // A log never started over would hold all six rounds.
  EXPECT_LT(fs::file_size(path() + "-wal"), 3 * first_log);
}

// A reader holds one snapshot while writers grow the log far past its usual
// size; once it lets go, the log is back under its usual size within the
// patience, whether the writers go on or stop.
TEST_F(WalCheckpointerTest, ALogGrownBesideALongReaderIsCutBackOnceItGoes) {
  for (const bool writers_go_on : {true, false}) {
    SCOPED_TRACE(writers_go_on ? "writers go on" : "writers stop");
    auto writer = qs::testing::open_test_database(path());
    auto reader = qs::testing::open_test_database(path());
    ASSERT_TRUE(writer.has_value() && reader.has_value());
    ASSERT_TRUE(execute_sql(*writer, "PRAGMA synchronous = OFF").ok());
    WalCheckpointer checkpoints(path(), std::chrono::milliseconds(5));
    ASSERT_TRUE(execute_sql(*reader, "BEGIN").ok());
    ASSERT_GE(qs::testing::query_count(*reader, "SELECT count(*) FROM audit_logs"), 0);
    const auto log_size = [&] { return fs::file_size(path() + "-wal"); };
    const uintmax_t grown = 6 * static_cast<uintmax_t>(kUsualLogBytes);
    while (log_size() < grown) {
      ASSERT_TRUE(execute(*writer,
                          "INSERT INTO audit_logs (action, details, created_at) VALUES ('BUSY', "
                          "printf('%.100000c', 'x'), 't')")
                      .ok());
    }
    ASSERT_TRUE(execute_sql(*reader, "COMMIT").ok());
    EXPECT_TRUE(qs::testing::eventually([&] {
      if (writers_go_on) {
        EXPECT_TRUE(execute(*writer,
                            "INSERT INTO audit_logs (action, details, created_at) VALUES ('BUSY', "
                            "printf('%.2000c', 'x'), 't')")
                        .ok());
      }
      return log_size() <= static_cast<uintmax_t>(kUsualLogBytes);
    })) << log_size()
        << " bytes";
  }
}

}  // namespace
}  // namespace qs::db
