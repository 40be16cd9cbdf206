// Files that restore as the shop they hold: a database copied with the log
// beside it, and backups made by earlier builds of this program.
#include <gtest/gtest.h>

#include <string>

#include "backup/restore.h"
#include "db/query_value.h"
#include "restore_fixture.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::RestoreTest;

class RestoreSourcesTest : public RestoreTest {};
using testing::write_bytes;

// The shop's data folder copied by a file manager while the program runs:
// the last commits are only in the -wal beside the database.
TEST_F(RestoreSourcesTest, DatabaseCopiedWithItsLogRestoresTheCommitsInTheLog) {
  const std::string shop = copy_of_live("running.db");
  auto running = db::Connection::open(shop);
  ASSERT_TRUE(running.ok());
  ASSERT_EQ(
      sqlite3_exec(running->handle(), "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(db::execute(*running,
                            "INSERT INTO customers (customer_code, name, mobile, created_at, "
                            "updated_at) VALUES (?, 'In the log', '050', 't', 't')",
                            "LOG-" + std::to_string(i))
                    .ok());
  }
  const fs::path copied = dir_.path() / "copied";
  fs::create_directories(copied);
  const std::string log = read_bytes(shop + "-wal");
  ASSERT_FALSE(log.empty());
  write_bytes(copied / "laundry.db", read_bytes(shop));
  write_bytes(copied / "laundry.db-wal", log);
  running = Error{"closed"};

  const std::string picked = (copied / "laundry.db").string();
  const std::string before = read_bytes(picked) + read_bytes(picked + "-wal");
  const Status restored = restore_from_file_path(db_path(), picked);
  ASSERT_TRUE(restored.ok()) << restored.error().text;
  auto live = db::Connection::open(db_path());
  EXPECT_EQ(testing::query_count(*live,
                                 "SELECT count(*) FROM customers WHERE customer_code LIKE 'LOG-%'"),
            5);
  // The chosen file and its log are read, never changed.
  EXPECT_TRUE(read_bytes(picked) + read_bytes(picked + "-wal") == before);
}

}  // namespace
}  // namespace qs::backup
