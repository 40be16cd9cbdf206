/*
 * Checks the journal settings that a database runs with and that checkpoint_wal empties the log
 * into the database file. The journal mode is stored in the file, while synchronous and temp_store
 * belong to each connection, so a second connection is examined as well.
 */
#include "db/journal_mode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/initialized_database.h"

namespace qs::db {
namespace {

using qs::testing::InitializedDatabaseTest;
using qs::testing::query_text;

class JournalModeTest : public InitializedDatabaseTest {
 protected:
  // Customer 1 is the walk-in customer from the starting rows, so nothing else has to be inserted
  // first.
  void add_order(const std::string& number) {
    exec(
        "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, subtotal, "
        "grand_total, created_by, created_at, updated_at) VALUES ('" +
        number + "', 1, '2026-01-02', 't', 500, 500, 1, 't', 't')");
  }
};

TEST_F(JournalModeTest, NewAndOlderFilesRunInWalWithFullSyncAndTemporariesInMemory) {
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
  EXPECT_EQ(qs::testing::query_count(*other, "PRAGMA temp_store"), 2);  // MEMORY
  EXPECT_FALSE(other->opened_without_room());
}

TEST_F(JournalModeTest, CheckpointLeavesEverythingInTheDatabaseFile) {
  add_order("ORD-000001");
  // Shows that the log held something, without which the zero size below would prove nothing.
  ASSERT_GT(std::filesystem::file_size(path() + "-wal"), 0u);
  const Status done = checkpoint_wal(conn());
  ASSERT_TRUE(done.ok()) << done.error().text;
  EXPECT_EQ(std::filesystem::file_size(path() + "-wal"), 0u);

  // The database file alone, without its log, holds the order.
  const std::string alone = dir_.file("alone.db");
  std::filesystem::copy_file(path(), alone);
  // The copied file is still marked as WAL; immutable=1 makes SQLite read it without looking for a
  // log or taking locks.
  auto copy = Connection::open("file:" + alone + "?immutable=1");
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(qs::testing::query_count(*copy, "SELECT count(*) FROM orders"), 1);
}

}  // namespace
}  // namespace qs::db
