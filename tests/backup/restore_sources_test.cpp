// Files that restore as the shop they hold: a database copied with the log
// beside it, and backups made by earlier builds of this program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "backup/rebuilt_database.h"
#include "backup/restore.h"
#include "backup/schema_objects.h"
#include "db/maintained_figures.h"
#include "db/order_search_index.h"
#include "db/query_value.h"
#include "db/sequences.h"
#include "restore_fixture.h"
#include "support/row_time.h"
#include "support/shim_vfs.h"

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
                            "updated_at) VALUES (?, 'In the log', '050', " +
                                testing::kRowTime + ", " + testing::kRowTime + ")",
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
  {
    // What the restore read of the chosen file is what it restores: SQLite
    // never looks its name up again.
    static std::mutex names_lock;
    static std::vector<std::string> opened;
    const auto note = [](const char* name) {
      const std::lock_guard lock(names_lock);
      opened.emplace_back(name);
    };
    const testing::ShimVfs shim("restore-opens", {.opening = note}, /*as_default=*/true);
    const Status restored = restore_from_file_path(db_path(), picked);
    ASSERT_TRUE(restored.ok()) << restored.error().text;
    const std::lock_guard lock(names_lock);
    EXPECT_FALSE(opened.empty());
    for (const std::string& name : opened) {
      EXPECT_FALSE(name.starts_with(copied.string())) << name;
    }
  }
  auto live = db::Connection::open(db_path());
  EXPECT_EQ(testing::query_count(*live,
                                 "SELECT count(*) FROM customers WHERE customer_code LIKE 'LOG-%'"),
            5);
  // The chosen file and its log are read, never changed.
  EXPECT_TRUE(read_bytes(picked) + read_bytes(picked + "-wal") == before);
}

// A plain database whose log beside it cannot be read may lack the commits
// that log holds: the restore says so and restores nothing, rather than
// answer success for the database without them.
TEST_F(RestoreSourcesTest, ADatabaseWhoseLogCannotBeReadIsRefusedSayingSo) {
  const fs::path picked = dir_.path() / "laundry.db";
  const std::string log = picked.string() + "-wal";
  struct Case {
    const char* name;
    std::function<void()> make_log;
    const char* cause;
  } cases[] = {
      {"a folder", [&] { fs::create_directory(log); }, "Is a directory"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }, "Not a regular file"},
      {"a link to itself", [&] { fs::create_symlink(log, log); },
       "Too many levels of symbolic links"},
      {"5 GiB",
       [&] {
         // Sparse: it takes no room on the disk.
         const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, off_t{5} << 30), 0);
         ::close(fd);
       },
       "it holds more than 4 GiB"},
  };
  add_marker("before");
  const std::string database = read_bytes(copy_of_live("copy.db"));
  const std::string live = testing::live_files(db_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(log);
    write_bytes(picked, database);
    c.make_log();
    const Status restored = restore_from_file_path(db_path(), picked.string());
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error().text, std::string(kUnreadableLogPrefix) + c.cause);
    EXPECT_TRUE(testing::live_files(db_path()) == live);
    EXPECT_TRUE(backup_folder_names().empty());
  }
}

// Shops written by the schema set-up of earlier builds of this program (at
// schema steps 6 and 7, with three orders, their lines and payments, and an
// expense), kept as they were made, each the one entry of a plain ZIP
// archive. Step 7's build also kept a full-text index of the order numbers,
// with triggers, that step 8 drops.
TEST_F(RestoreSourcesTest, ShopsOfEarlierSchemaStepsRestore) {
  struct Case {
    const char* file;
    int64_t step;
    int64_t full_text_objects;  // orders_search and its triggers
  } cases[] = {{"shop_schema_step_6.zip", 6, 0}, {"shop_schema_step_7.zip", 7, 4}};
  for (const Case& c : cases) {
    const fs::path fixture = fs::path(QS_SOURCE_DIR) / "tests" / "data" / c.file;
    const fs::path picked = dir_.path() / c.file;
    write_bytes(picked, read_bytes(fixture));
    {
      const std::string unpacked = (dir_.path() / (std::string(c.file) + ".db")).string();
      ASSERT_TRUE(unpack_backup_to_file(picked.string(), unpacked).ok()) << c.file;
      auto old = db::Connection::open(unpacked);
      ASSERT_EQ(db::query_int(*old, "PRAGMA user_version").value(), c.step) << c.file;
      EXPECT_EQ(testing::query_count(*old,
                                     "SELECT count(*) FROM sqlite_schema WHERE name IN "
                                     "('orders_search', 'orders_search_insert', "
                                     "'orders_search_delete', 'orders_search_update')"),
                c.full_text_objects)
          << c.file;
    }
    const Status restored = restore_from_file_path(db_path(), picked.string());
    ASSERT_TRUE(restored.ok()) << c.file << ": " << restored.error().text;
    auto live = db::Connection::open(db_path());
    EXPECT_EQ(testing::query_count(*live, "SELECT count(*) FROM orders"), 3) << c.file;
    EXPECT_EQ(testing::query_count(*live, "SELECT count(*) FROM payments"), 2) << c.file;
    EXPECT_EQ(testing::query_count(*live,
                                   "SELECT count(*) FROM sqlite_schema WHERE name LIKE "
                                   "'orders_search%'"),
              0)
        << c.file;
    EXPECT_TRUE(db::figures_differing_from_recount(*live).value().empty()) << c.file;
    {
      // The file's order counter stood behind its orders' numbers.
      auto tx = db::Transaction::begin(*live);
      ASSERT_TRUE(tx.ok());
      const std::string next = db::next_sequence_number(*live, "ORDER").value();
      EXPECT_EQ(testing::query_count(
                    *live, "SELECT count(*) FROM orders WHERE order_number = '" + next + "'"),
                0)
          << c.file << ": " << next;
    }
    EXPECT_EQ(db::order_search_index_differences(*live).value(), 0) << c.file;
    auto program = program_schema();
    EXPECT_TRUE(schema_objects(*live).value() == schema_objects(*program).value()) << c.file;
  }
}

// An older shop whose amounts would fail its set-up's count of the figures
// is refused before it, naming the table, not with SQLite's bare "integer
// overflow".
TEST_F(RestoreSourcesTest, AnOlderShopWhoseAmountsLeaveSixtyFourBitsIsRefusedNamingTheTable) {
  const fs::path fixture = fs::path(QS_SOURCE_DIR) / "tests" / "data" / "shop_schema_step_6.zip";
  const std::string unpacked = (dir_.path() / "older.db").string();
  ASSERT_TRUE(unpack_backup_to_file(fixture.string(), unpacked).ok());
  {
    auto old = db::Connection::open(unpacked);
    ASSERT_TRUE(old.ok());
    ASSERT_TRUE(db::execute_sql(*old, "UPDATE orders SET grand_total = 9223372036854775807").ok());
  }
  const Status restored = restore_from_file_path(db_path(), unpacked);
  ASSERT_FALSE(restored.ok());
  EXPECT_TRUE(restored.error().text.starts_with(std::string(kRefusedRowPrefix) +
                                                "table \"orders\": its amounts add up to "))
      << restored.error().text;
}

}  // namespace
}  // namespace qs::backup
