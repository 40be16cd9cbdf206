/*
 * Runs init_database on new files and compares what it leaves with exact expected values: rows and
 * their order, timestamps, the administrator's password hash and the declared constraints. The
 * FreshDatabaseTest cases share a fixture that has already initialized a database under a ticking
 * clock, so they begin with a finished file. The FreshStartFailureTest cases set up their own file
 * and install values, because they must interfere before init_database runs. Most values are read
 * as one concatenated string, so a single comparison covers a whole table.
 */
#include "db/init_database.h"
#include "db/schema.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/password.h"
#include "db/default_settings.h"
#include "db/schema.h"
#include "support/initialized_database.h"
#include "todays_schema.h"

namespace qs::db {
namespace {

using qs::testing::InitializedDatabaseTest;
using qs::testing::query_count;

// Returns the first column of the first row. Problems come back as text in angle brackets, such as
// "<no row>" or "<null>", so a failed read shows up in the caller's comparison and a NULL is not
// mistaken for an empty string.
std::string text(const Connection& conn, const std::string& sql) {
  auto stmt = Statement::prepare(conn, sql);
  EXPECT_TRUE(stmt.ok()) << sql;
  if (!stmt.ok() || !stmt->step_row().ok()) return "<no row>";
  auto value = stmt->get_optional_text(0);
  if (!value.ok()) return "<" + value.error().text + ">";
  return value->value_or("<null>");
}

// Every call of the clock moves it on by a second, so rows that share a
// timestamp were written with one reading of it.
class TickingClock {
 public:
  // The callback keeps a pointer to this object, so the object must stay where it is while the
  // override is active. It adds the second before returning, so the first reading is one second
  // after the starting value.
  TickingClock()
      : override_([this] {
          t_ += std::chrono::seconds(1);
          return t_;
        }) {}

 private:
  // Must stand before override_: members are built in order and destroyed in reverse, so the time
  // exists for as long as the callback can be called. The start is 2026-05-28T20:26:40 UTC, which
  // makes the first reading 20:26:41.
  SystemTime t_ = SystemTime(std::chrono::seconds(1'780'000'000));
  ScopedClockOverride override_;
};

// The clock keeps ticking during the test body too, so whatever a later init_database call stamps
// gets a time different from that of the first run.
class FreshDatabaseTest : public InitializedDatabaseTest {
 protected:
  TickingClock clock_;  // constructed before SetUp runs init_database
};

TEST_F(FreshDatabaseTest, HoldsTheSchemaAndStartingRows) {
  qs::testing::expect_todays_schema(conn());
  // The counts are exact: adding or removing a starting row means changing the number here, and
  // the item count is repeated in other tests below.
  EXPECT_EQ(count("SELECT count(*) FROM settings"), 49);
  EXPECT_EQ(count("SELECT count(*) FROM item_categories"), 12);
  EXPECT_EQ(count("SELECT count(*) FROM services"), 12);
  EXPECT_EQ(count("SELECT count(*) FROM items"), 123);
  EXPECT_EQ(count("SELECT count(*) FROM item_service_prices"), 323);
  EXPECT_EQ(count("SELECT count(*) FROM time_slots"), 4);
  EXPECT_EQ(count("SELECT count(*) FROM expense_categories"), 7);
  EXPECT_EQ(count("SELECT count(*) FROM users"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM customers"), 1);

  EXPECT_EQ(text(conn(), "SELECT value FROM settings WHERE key='setup_complete'"), "false");
  EXPECT_EQ(text(conn(), "SELECT value FROM settings WHERE key='company_logo'"), "");
  EXPECT_EQ(text(conn(), "SELECT value FROM settings WHERE key='last_scheduled_backup_date'"), "");
  // group_concat joins rows as they reach it, so the ordering is done in the inner query. Both
  // counters start at 0, meaning that no number has been given out yet.
  EXPECT_EQ(text(conn(),
                 "SELECT group_concat(sequence_key || ':' || current_value || ':' || "
                 "prefix || ':' || pad_length, ' ') FROM (SELECT * FROM number_sequences "
                 "ORDER BY sequence_key)"),
            "CUSTOMER:0:CUST-:6 ORDER:0:ORD-:6");
  // In SQLite, joining a NULL with || makes the whole result NULL, so columns that may be null go
  // through ifnull; without it one missing mobile would turn the row into "<null>".
  EXPECT_EQ(text(conn(),
                 "SELECT name || '|' || username || '|' || role || '|' || is_active || "
                 "'|' || is_system || '|' || ifnull(mobile, 'null') || '|' || "
                 "ifnull(email, 'null') FROM users"),
            "Administrator|admin|ADMIN|1|1|null|null");
  EXPECT_EQ(text(conn(),
                 "SELECT customer_code || '|' || name || '|' || mobile || '|' || "
                 "customer_type || '|' || is_system || '|' || is_active || '|' || "
                 "ifnull(address, 'null') FROM customers"),
            "WALK-IN|Walk-in Customer|0000000000|Walk-in|1|1|null");
  // Sorting by id rather than display_order checks two things at once: the order in which the rows
  // were inserted and the positions they were given.
  EXPECT_EQ(text(conn(),
                 "SELECT group_concat(name || '@' || display_order, ',') FROM (SELECT * "
                 "FROM item_categories ORDER BY id)"),
            "Men's Wear@0,Women's Wear@1,Kids Wear@2,Arabic Traditional@3,South Asian "
            "Traditional@4,Bedding & Household@5,Towels & Bath@6,Curtains & Furnishing@7,Woolen & "
            "Leather@8,Commercial Linen@9,Industrial Uniforms@10,Footwear & Accessories@11");
  EXPECT_EQ(text(conn(),
                 "SELECT group_concat(name || '@' || display_order, ',') FROM (SELECT * "
                 "FROM services ORDER BY id)"),
            "Wash & Fold@0,Wash & Iron@1,Steam Press@2,Iron Only@3,Dry Clean@4,Starch & Iron@5,"
            "Roll Polish@6,Petrol Wash@7,Leather Clean@8,Shoe Polish@9,Stain Removal@10,Premium "
            "Care@11");
  // Positions start at 1 here, while categories and services start at 0.
  EXPECT_EQ(text(conn(),
                 "SELECT group_concat(slot_name || ' ' || start_time || '-' || end_time "
                 "|| ' ' || display_order || ' ' || is_active, ',') FROM (SELECT * FROM "
                 "time_slots ORDER BY id)"),
            "Morning 09:00-12:00 1 1,Afternoon 12:00-16:00 2 1,Evening 16:00-21:00 3 1,Night "
            "21:00-23:00 4 1");
  EXPECT_EQ(text(conn(),
                 "SELECT group_concat(name || ':' || is_active, ',') FROM (SELECT * FROM "
                 "expense_categories ORDER BY id)"),
            "Rent:1,Utilities:1,Detergent & Supplies:1,Staff Salary:1,Fuel:1,Maintenance:1,"
            "Others:1");
}

// Walks the table and the default list side by side, with rowid giving the order of insertion. The
// loop ends with the list, so surplus rows are left to the count of 49 in the test above.
TEST_F(FreshDatabaseTest, SettingsFollowTheDefaultListInOrder) {
  auto stmt = Statement::prepare(conn(), "SELECT key, value FROM settings ORDER BY rowid");
  ASSERT_TRUE(stmt.ok());
  for (const DefaultSetting& setting : default_settings) {
    ASSERT_TRUE(stmt->step().value());
    EXPECT_EQ(stmt->get_text(0).value(), setting.key);
    EXPECT_EQ(stmt->get_text(1).value(), setting.value);
  }
  EXPECT_EQ(text(conn(), "SELECT value FROM settings WHERE key='tax_rate'"), "500");
  EXPECT_EQ(text(conn(), "SELECT value FROM settings WHERE key='local_server_port'"), "7890");
}

// The clock never gives the same second twice, so one distinct value across the tables proves one
// reading. Item codes are compared as text, which follows their number because they are padded
// with zeros; items after ITEM-121 are outside the check.
TEST_F(FreshDatabaseTest, StartingRowsShareOneTimestamp) {
  const std::string start = text(conn(), "SELECT updated_at FROM settings LIMIT 1");
  EXPECT_EQ(start.size(), 25u) << start;  // "2026-05-28T20:26:41+00:00"
  EXPECT_EQ(count("SELECT count(DISTINCT t) FROM (SELECT updated_at AS t FROM settings UNION ALL "
                  "SELECT updated_at FROM number_sequences UNION ALL SELECT created_at FROM users "
                  "UNION ALL SELECT updated_at FROM users UNION ALL SELECT created_at FROM "
                  "customers UNION ALL SELECT updated_at FROM customers UNION ALL SELECT "
                  "created_at FROM item_categories UNION ALL SELECT updated_at FROM services)"),
            1);
  EXPECT_EQ(text(conn(), "SELECT created_at FROM users"), start);
  // The catalogue takes its own reading of the clock, one for all its rows.
  EXPECT_EQ(
      count("SELECT count(DISTINCT t) FROM (SELECT created_at AS t FROM items WHERE item_code "
            "<= 'ITEM-121' UNION ALL SELECT updated_at FROM items WHERE item_code <= "
            "'ITEM-121' UNION ALL SELECT p.created_at FROM item_service_prices p JOIN items i "
            "ON i.id = p.item_id WHERE i.item_code <= 'ITEM-121')"),
      1);
}

TEST_F(FreshDatabaseTest, CaptureColumnsStandBeforeTheTimestamps) {
  const std::vector<std::string> columns = qs::testing::table_columns(conn(), "pickup_delivery");
  // Stops the test on a wrong size, since the lines below index up to 14, the last of 15 columns.
  ASSERT_EQ(columns.size(), 15u);
  EXPECT_EQ(columns[11], "signature_path");
  EXPECT_EQ(columns[12], "coordinates");
  EXPECT_EQ(columns[14], "updated_at");
}

TEST_F(FreshDatabaseTest, AdministratorSignsInWithTheInstallationPassword) {
  const std::string hash = text(conn(), "SELECT password_hash FROM users WHERE username='admin'");
  // rfind with position 0 matches only at the start, so this is a prefix test. The prefix fixes
  // the cost of the hash: 19456 KiB (19 MiB) of memory, 2 passes and 1 lane.
  EXPECT_EQ(hash.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << hash;
  EXPECT_EQ(hash.find(qs::testing::kInitialAdminPassword), std::string::npos);
  EXPECT_TRUE(verify_password(qs::testing::kInitialAdminPassword, hash).value());
  EXPECT_FALSE(verify_password("wrong-pw", hash).value());

  // A second database gets its own salt.
  qs::testing::TempDir other_dir;
  auto other = qs::testing::open_test_database(qs::testing::shop_database_path(other_dir));
  ASSERT_TRUE(other.has_value());
  ASSERT_TRUE(init_database(*other).ok());
  const std::string other_hash = text(*other, "SELECT password_hash FROM users");
  // The same password gives two different hashes, yet both verify, because the salt is stored
  // inside the hash text.
  EXPECT_NE(other_hash, hash);
  EXPECT_TRUE(verify_password(qs::testing::kInitialAdminPassword, other_hash).value());
}

TEST_F(FreshDatabaseTest, SecondStartAddsAndChangesNothing) {
  // Includes updated_at for several tables, so even rewriting a row with its old value would show.
  // group_concat skips NULLs, so an item without a category needs the ifnull to stay in the
  // snapshot. The names from sqlite_master reveal added tables and indexes.
  const char* snapshot_sql =
      "SELECT (SELECT group_concat(key || '=' || value || '@' || updated_at) FROM settings) || "
      "(SELECT group_concat(sequence_key || current_value || updated_at) FROM number_sequences) || "
      "(SELECT group_concat(id || username || password_hash || updated_at) FROM users) || "
      "(SELECT group_concat(id || customer_code || updated_at) FROM customers) || "
      "(SELECT group_concat(id || name || display_order) FROM item_categories) || "
      "(SELECT group_concat(id || name || display_order) FROM services) || "
      "(SELECT group_concat(id || item_code || name || image_path || ifnull(category_id, '-')) "
      "FROM items) || "
      "(SELECT group_concat(id || ':' || item_id || ':' || service_id || ':' || price) FROM "
      "item_service_prices) || "
      "(SELECT group_concat(id || slot_name) FROM time_slots) || "
      "(SELECT group_concat(id || name) FROM expense_categories) || "
      "(SELECT group_concat(name) FROM sqlite_master)";
  const std::string before = text(conn(), snapshot_sql);
  ASSERT_TRUE(init_database(conn()).ok());
  EXPECT_EQ(text(conn(), snapshot_sql), before);
  EXPECT_EQ(count("SELECT count(*) FROM items"), 123);
}

TEST_F(FreshDatabaseTest, DeclaredConstraintsHold) {
  struct Case {
    const char* sql;
    const char* error;  // nullptr: the statement succeeds
  };
  // The cases run in order on one database. A refused statement changes nothing, but an accepted
  // one stays: price -1 for item 1 and service 12 is refused, then price 0 for the same pair is
  // stored. Keep that in mind when adding or moving a case.
  const Case cases[] = {
      {"INSERT INTO settings (key, value, updated_at) VALUES ('tax_rate', '1', 'x')",
       "UNIQUE constraint failed: settings.key"},
      {"INSERT INTO item_service_prices (item_id, service_id, price, created_at, updated_at) "
       "VALUES (1, 12, -1, 'x', 'x')",
       "CHECK constraint failed: price >= 0"},
      {"INSERT INTO item_service_prices (item_id, service_id, price, created_at, updated_at) "
       "VALUES (1, 12, 0, 'x', 'x')",
       nullptr},
      {"INSERT INTO item_service_prices (item_id, service_id, price, created_at, updated_at) "
       "VALUES (1, 1, 5, 'x', 'x')",
       "UNIQUE constraint failed: item_service_prices.item_id, item_service_prices.service_id"},
      {"DELETE FROM services WHERE name = 'Dry Clean'", "FOREIGN KEY constraint failed"},
      {"INSERT INTO users (name, username, password_hash, role, created_at, updated_at) VALUES "
       "('A', 'admin', 'h', 'ADMIN', 'x', 'x')",
       "UNIQUE constraint failed: users.username"},
      {"INSERT INTO expenses (expense_date, amount, created_at, updated_at) VALUES ('d', 0, 'x', "
       "'x')",
       "CHECK constraint failed: amount > 0"},
      {"DELETE FROM customers WHERE customer_code = 'WALK-IN'", nullptr},
  };
  for (const Case& c : cases) {
    const Result<int64_t> result = execute_sql(conn(), c.sql);
    if (c.error == nullptr) {
      // The message is built only when the check fails, so error() is not called on a successful
      // result.
      EXPECT_TRUE(result.ok()) << c.sql << ": " << result.error().text;
    } else {
      // Must be an ASSERT, because the next line reads the error.
      ASSERT_FALSE(result.ok()) << c.sql;
      EXPECT_EQ(result.error().text, c.error) << c.sql;
    }
  }

  // Deleting a category keeps its items; deleting an item takes its prices.
  ASSERT_TRUE(execute_sql(conn(), "DELETE FROM item_categories WHERE name = 'Kids Wear'").ok());
  EXPECT_EQ(count("SELECT count(*) FROM items WHERE category_id IS NULL"), 12);
  ASSERT_TRUE(execute_sql(conn(), "DELETE FROM items WHERE item_code = 'ITEM-001'").ok());
  // Covers the starting prices of item 1 and also the zero price that the cases above added.
  EXPECT_EQ(count("SELECT count(*) FROM item_service_prices WHERE item_id = 1"), 0);
}

// A start that fails while creating a new file leaves it without any table,
// so the next start takes the new-file path again instead of an upgrade.
TEST(FreshStartFailureTest, LeavesNoTablesAndTheNextStartSucceeds) {
  qs::testing::TempDir dir;
  // Has to outlive every init_database call in this test.
  qs::ScopedInstallValues install(qs::testing::test_install_values());

  // How many pages a complete new file needs, to make the disk "full" one
  // page before the end on the next one.
  int64_t full_size = 0;
  {
    auto reference = qs::testing::open_test_database(dir.file("reference.db"));
    ASSERT_TRUE(reference.has_value());
    ASSERT_TRUE(init_database(*reference).ok());
    full_size = query_count(*reference, "PRAGMA page_count");
  }
  const std::string path = qs::testing::shop_database_path(dir);
  {
    auto conn = qs::testing::open_test_database(path);
    ASSERT_TRUE(conn.has_value());
    // The limit belongs to this connection and is not stored in the file, so the connection opened
    // later can grow the file to its full size.
    const std::string limit = "PRAGMA max_page_count = " + std::to_string(full_size - 1);
    ASSERT_EQ(sqlite3_exec(conn->handle(), limit.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const Status status = init_database(*conn);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text, "database or disk is full");
    EXPECT_EQ(query_count(*conn, "SELECT count(*) FROM sqlite_master"), 0);
  }
  auto conn = qs::testing::open_test_database(path);
  ASSERT_TRUE(conn.has_value());
  // Asks again through a new connection, to show that the file itself is empty and not just the
  // failed connection's view of it.
  EXPECT_EQ(query_count(*conn, "SELECT count(*) FROM sqlite_master"), 0);
  ASSERT_TRUE(init_database(*conn).ok());
  EXPECT_EQ(query_count(*conn, "SELECT count(*) FROM items"), 123);
  EXPECT_EQ(query_count(*conn, "SELECT count(*) FROM users"), 1);
}

TEST(FreshStartFailureTest, ExistingObjectNamedLikeATableUndoesEverything) {
  qs::testing::TempDir dir;
  qs::ScopedInstallValues install(qs::testing::test_install_values());
  auto conn = qs::testing::open_test_database(qs::testing::shop_database_path(dir));
  ASSERT_TRUE(conn.has_value());
  ASSERT_TRUE(execute_sql(*conn, "CREATE VIEW audit_logs AS SELECT 1 AS x").ok());

  const Status status = init_database(*conn);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text, "view audit_logs already exists");
  // Counts tables only, since the view was created before the start and outlives its rollback.
  EXPECT_EQ(query_count(*conn, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 0);
}

}  // namespace
}  // namespace qs::db
