#include "db/journal_mode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/initialized_database.h"

namespace qs::db {
namespace {

using qs::testing::InitializedDatabaseTest;
using qs::testing::query_text;

// Bytes 18 and 19 of a database file: 1 for the rollback journal, 2 for WAL.
std::string format_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[20] = {};
  in.read(header, sizeof header);
  return std::to_string(header[18]) + std::to_string(header[19]);
}

class JournalModeTest : public InitializedDatabaseTest {
 protected:
  void add_order(const std::string& number) {
    exec(
        "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, subtotal, "
        "grand_total, created_by, created_at, updated_at) VALUES ('" +
        number + "', 1, '2026-01-02', 't', 500, 500, 1, 't', 't')");
  }
};

TEST_F(JournalModeTest, NewAndOlderFilesRunInWalWithFullSync) {
  EXPECT_EQ(query_text(conn(), "PRAGMA journal_mode"), "wal");
  // As a file from before WAL.
  EXPECT_EQ(query_text(conn(), "PRAGMA journal_mode = DELETE"), "delete");
  ASSERT_TRUE(init_database(conn()).ok());
  EXPECT_EQ(query_text(conn(), "PRAGMA journal_mode"), "wal");

  auto other = Connection::open(path());
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(query_text(*other, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(count("PRAGMA synchronous"), 2);  // FULL
  EXPECT_EQ(qs::testing::query_count(*other, "PRAGMA synchronous"), 2);
  EXPECT_FALSE(other->opened_without_room());
}

TEST_F(JournalModeTest, CheckpointLeavesEverythingInTheDatabaseFile) {
  add_order("ORD-000001");
  ASSERT_GT(std::filesystem::file_size(path() + "-wal"), 0u);
  const Status done = checkpoint_wal(conn());
  ASSERT_TRUE(done.ok()) << done.error().text;
  EXPECT_EQ(std::filesystem::file_size(path() + "-wal"), 0u);

  // The database file alone, without its log, holds the order.
  const std::string alone = dir_.file("alone.db");
  std::filesystem::copy_file(path(), alone);
  auto copy = Connection::open("file:" + alone + "?immutable=1");
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(qs::testing::query_count(*copy, "SELECT count(*) FROM orders"), 1);
}

TEST_F(JournalModeTest, BackupCopyOpensAloneInTheRollbackJournal) {
  add_order("ORD-000001");
  // A reader on the live database while the copy is made, as at a shop.
  auto reader = Connection::open(path());
  ASSERT_TRUE(reader.ok());
  ASSERT_TRUE(execute_sql(*reader, "BEGIN").ok());
  ASSERT_EQ(qs::testing::query_count(*reader, "SELECT count(*) FROM orders"), 1);

  const std::string copy_path = dir_.file("backup.db");
  {
    auto copy = Connection::open(copy_path);
    ASSERT_TRUE(copy.ok());
    sqlite3_backup* backup = sqlite3_backup_init(copy->handle(), "main", conn().handle(), "main");
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE);
    ASSERT_EQ(sqlite3_backup_finish(backup), SQLITE_OK);
    EXPECT_EQ(format_bytes(copy_path), "22");  // marked WAL, like its source
    const Status rollback = use_rollback_journal(*copy);
    ASSERT_TRUE(rollback.ok()) << rollback.error().text;
  }
  EXPECT_EQ(format_bytes(copy_path), "11");
  auto reopened = Connection::open("file:" + copy_path + "?mode=ro");
  ASSERT_TRUE(reopened.ok());
  EXPECT_EQ(qs::testing::query_count(*reopened, "SELECT count(*) FROM orders"), 1);
  EXPECT_EQ(query_text(*reopened, "PRAGMA journal_mode"), "delete");
  EXPECT_FALSE(std::filesystem::exists(copy_path + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(copy_path + "-shm"));
}

}  // namespace
}  // namespace qs::db
