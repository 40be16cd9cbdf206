#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "child_process.h"
#include "db/init_database.h"
#include "support/initialized_database.h"

namespace qs::db {
namespace {

using qs::testing::ChildProcess;
using qs::testing::InitializedDatabaseTest;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UpToDateStartTest : public InitializedDatabaseTest {
 protected:
  void SetUp() override {
    InitializedDatabaseTest::SetUp();
    exec(
        "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, subtotal, "
        "grand_total, created_by, created_at, updated_at) VALUES ('ORD-000001', 1, "
        "'2026-01-02', '2026-01-02T10:00:00+00:00', 500, 500, 1, '2026-01-02T10:00:00+00:00', "
        "'2026-01-02T10:00:00+00:00')");
  }
  // A start on a connection that can only read: any write it tries fails.
  Status start_read_only() {
    auto conn = Connection::open("file:" + path() + "?mode=ro");
    if (!conn.ok()) return conn.error();
    return init_database(*conn);
  }
};

TEST_F(UpToDateStartTest, WritesNothing) {
  const std::string before = file_bytes(path());
  const std::string log_before = file_bytes(path() + "-wal");
  const int64_t changes = sqlite3_total_changes64(conn().handle());
  ASSERT_TRUE(init_database(conn()).ok());
  EXPECT_EQ(sqlite3_total_changes64(conn().handle()), changes);
  EXPECT_TRUE(file_bytes(path()) == before) << "the database file changed";
  EXPECT_TRUE(file_bytes(path() + "-wal") == log_before) << "the log changed";

  const Status read_only = start_read_only();
  EXPECT_TRUE(read_only.ok()) << read_only.error().text;
}

// Whatever a start would write back makes it write, and only then.
TEST_F(UpToDateStartTest, WritesWhatIsMissing) {
  const char* gaps[] = {
      "PRAGMA user_version = 2",
      "DELETE FROM time_slots",
      "DELETE FROM settings WHERE key = 'tax_rate'",
      "DELETE FROM number_sequences WHERE sequence_key = 'CUSTOMER'",
      "UPDATE customers SET customer_code = 'OLD-WALK-IN' WHERE customer_code = 'WALK-IN'",
      "UPDATE services SET name = 'Shoe Shine' WHERE name = 'Shoe Polish'",
      "UPDATE items SET image_path = 'mine.png' WHERE item_code = 'ITEM-001'",
      "UPDATE items SET name = 'Mine' WHERE item_code = 'ITEM-110'",
      "DELETE FROM items WHERE item_code = 'ITEM-122'",
  };
  for (const char* gap : gaps) {
    SCOPED_TRACE(gap);
    exec(gap);
    const Status read_only = start_read_only();
    ASSERT_FALSE(read_only.ok());
    EXPECT_EQ(read_only.error().text, "attempt to write a readonly database");
    ASSERT_TRUE(init_database(conn()).ok());
    const Status again = start_read_only();
    EXPECT_TRUE(again.ok()) << again.error().text;
  }
}

// A full disk is the file-size limit of a child process: every write that
// would grow a file fails, as when the disk has no room left. SQLite cannot
// then set up the WAL's shared-memory index; the program still starts, shows
// its orders, and each write fails with a clear error.
TEST_F(UpToDateStartTest, StartsAndReadsOnAFullDisk) {
  conn_.reset();
  // Characters that a URI reads specially must reach the read-only opening.
  for (const std::string folder : {"shop", "a?b#c%20d"}) {
    SCOPED_TRACE(folder);
    std::filesystem::create_directory(dir_.file(folder));
    const std::string db_path = dir_.file(folder) + "/laundry.db";
    std::filesystem::copy_file(path(), db_path);
    ChildProcess child([&db_path](int report_fd) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit no_room{3, 3};
      if (::setrlimit(RLIMIT_FSIZE, &no_room) != 0) return 1;
      std::string report;
      auto conn = Connection::open(db_path);
      if (!conn.ok()) {
        report = "open: " + conn.error().text;
      } else if (const Status started = init_database(*conn); !started.ok()) {
        report = "start: " + started.error().text;
      } else {
        const Result<int64_t> orders = query_int(*conn, "SELECT count(*) FROM orders");
        report = conn->opened_without_room() ? "read-only, " : "read-write, ";
        report += "orders: " + (orders.ok() ? std::to_string(*orders) : orders.error().text);
        const Result<int64_t> write =
            execute_sql(*conn, "UPDATE settings SET value = 'x' WHERE key = 'company_name'");
        report += ", write: " + (write.ok() ? std::string("done") : write.error().text);
      }
      return qs::testing::write_all(report_fd, report) ? 0 : 1;
    });
    ASSERT_TRUE(child.running());
    EXPECT_EQ(child.read_all(), "read-only, orders: 1, write: database or disk is full");
    EXPECT_EQ(child.wait(), 0);
  }
}

}  // namespace
}  // namespace qs::db
