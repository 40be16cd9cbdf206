#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/password.h"
#include "db/init_database.h"
#include "db/order_search_index.h"
#include "db/schema.h"
#include "support/initialized_database.h"
#include "todays_schema.h"

namespace qs::db {
namespace {

using qs::testing::InitializedDatabaseTest;

// A file written by an earlier version: a few tables only, pickup_delivery
// without the capture columns, and no accounts, customers or sequences.
class OlderFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = qs::testing::open_test_database(qs::testing::shop_database_path(dir_));
    ASSERT_TRUE(conn_.has_value());
    // An upgrade commits statement by statement; without waiting for the
    // disk each time the tests stay quick.
    exec("PRAGMA synchronous = OFF");
  }
  void exec(const std::string& sql) {
    const Result<int64_t> result = execute_sql(*conn_, sql);
    ASSERT_TRUE(result.ok()) << sql << ": " << result.error().text;
  }
  int64_t count(const std::string& sql) { return qs::testing::query_count(*conn_, sql); }
  void create_old_tables() {
    exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT, updated_at TEXT NOT NULL)");
    exec(
        "CREATE TABLE time_slots (id INTEGER PRIMARY KEY AUTOINCREMENT, slot_name TEXT NOT NULL, "
        "start_time TEXT NOT NULL, end_time TEXT NOT NULL, display_order INTEGER DEFAULT 0, "
        "is_active INTEGER DEFAULT 1)");
  }
  std::vector<std::string> columns(const std::string& table) {
    return qs::testing::table_columns(*conn_, table);
  }
  Status init() { return init_database(*conn_); }

  qs::testing::TempDir dir_;
  ScopedInstallValues install_values_{qs::testing::test_install_values()};
  std::optional<Connection> conn_;
};

TEST_F(OlderFileTest, GetsWhatIsMissingAndKeepsWhatIsStored) {
  create_old_tables();
  exec(
      "INSERT INTO settings (key, value, updated_at) VALUES ('company_name', 'Old Shop', 'old'), "
      "('invoice_note', '', 'old'), ('tax_rate', '0', 'old'), ('backup_time', '06:00', 'old')");
  exec(
      "INSERT INTO time_slots (slot_name, start_time, end_time, display_order, is_active) VALUES "
      "('Lunch', '12:00', '13:00', 1, 0)");
  exec(
      "CREATE TABLE pickup_delivery (id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER NOT "
      "NULL, customer_id INTEGER NOT NULL, type TEXT NOT NULL, scheduled_date TEXT NOT NULL, "
      "time_slot_id INTEGER, address TEXT, assigned_to INTEGER, status TEXT DEFAULT "
      "'SCHEDULED', notes TEXT, completed_at TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT "
      "NULL)");
  // Only the row's survival matters here, not its order or customer.
  exec("PRAGMA foreign_keys = OFF");
  exec(
      "INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, created_at, "
      "updated_at) VALUES (7, 3, 'PICKUP', '2026-01-02', 't', 't')");
  exec("PRAGMA foreign_keys = ON");

  const Status status = init();
  ASSERT_TRUE(status.ok()) << status.error().text;

  qs::testing::expect_todays_schema(*conn_);
  // Stored settings stay as they are, the empty text included; of the
  // backup-schedule keys only the stored one exists.
  EXPECT_EQ(count("SELECT count(*) FROM settings WHERE updated_at = 'old' AND ((key = "
                  "'company_name' AND value = 'Old Shop') OR (key = 'invoice_note' AND value = "
                  "'') OR (key = 'tax_rate' AND value = '0') OR (key = 'backup_time' AND value = "
                  "'06:00'))"),
            4);
  EXPECT_EQ(count("SELECT count(*) FROM settings"), 44);
  EXPECT_EQ(count("SELECT count(*) FROM settings WHERE key = 'local_server_port' AND value = "
                  "'7890'"),
            1);
  EXPECT_EQ(count("SELECT count(*) FROM settings WHERE key = 'backup_frequency'"), 0);
  // A table with only inactive slots gets no default ones.
  EXPECT_EQ(count("SELECT count(*) FROM time_slots"), 1);

  const std::vector<std::string> pickup = columns("pickup_delivery");
  ASSERT_EQ(pickup.size(), 15u);
  EXPECT_EQ(pickup[13], "signature_path");
  EXPECT_EQ(pickup[14], "coordinates");
  EXPECT_EQ(count("SELECT count(*) FROM pickup_delivery WHERE order_id = 7 AND signature_path IS "
                  "NULL"),
            1);

  // The rows orders and signing in depend on are written where missing.
  EXPECT_EQ(count("SELECT count(*) FROM number_sequences WHERE current_value = 0"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM customers WHERE customer_code = 'WALK-IN'"), 1);
  auto hash = Statement::prepare(*conn_,
                                 "SELECT password_hash FROM users WHERE username = "
                                 "'admin' AND is_system = 1 AND role = 'ADMIN'");
  ASSERT_TRUE(hash.ok() && hash->step_row().ok());
  EXPECT_TRUE(
      verify_password(qs::testing::kInitialAdminPassword, hash->get_text(0).value()).value());
  EXPECT_EQ(count("SELECT count(*) FROM items"), 123);
  EXPECT_EQ(count("SELECT count(*) FROM item_service_prices"), 323);

  // A second start leaves the shape alone.
  const Status again = init();
  ASSERT_TRUE(again.ok()) << again.error().text;
  EXPECT_EQ(columns("pickup_delivery"), pickup);
  EXPECT_EQ(count("SELECT count(*) FROM settings"), 44);
  EXPECT_EQ(count("SELECT count(*) FROM users"), 1);
}

TEST_F(OlderFileTest, EmptyTablesGetTheRestoredDefaults) {
  create_old_tables();
  ASSERT_TRUE(init().ok());
  EXPECT_EQ(count("SELECT count(*) FROM settings"), 43);
  EXPECT_EQ(count("SELECT count(*) FROM settings WHERE key IN ('backup_auto_enabled', "
                  "'backup_frequency', 'backup_time', 'backup_day_of_week', "
                  "'backup_close_to_tray', 'last_scheduled_backup_date')"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM time_slots WHERE is_active = 1"), 4);
  EXPECT_EQ(count("SELECT count(*) FROM time_slots WHERE display_order BETWEEN 1 AND 4"), 4);
}

TEST_F(OlderFileTest, TableLackingAnIndexedColumnStopsTheStart) {
  create_old_tables();
  exec(
      "CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, customer_code TEXT UNIQUE "
      "NOT NULL, name TEXT NOT NULL, mobile TEXT NOT NULL)");
  const Status status = init();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text, "no such column: is_active");
}

using RestartTest = InitializedDatabaseTest;

TEST_F(RestartTest, MissingSystemRowsComeBack) {
  exec("DELETE FROM users");
  exec("DELETE FROM customers");
  exec("DELETE FROM number_sequences WHERE sequence_key = 'CUSTOMER'");
  exec("UPDATE number_sequences SET current_value = 5 WHERE sequence_key = 'ORDER'");
  ASSERT_TRUE(init_database(conn()).ok());
  EXPECT_EQ(count("SELECT count(*) FROM users WHERE username = 'admin' AND is_system = 1"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM customers WHERE customer_code = 'WALK-IN' AND is_system = "
                  "1"),
            1);
  EXPECT_EQ(count("SELECT current_value FROM number_sequences WHERE sequence_key = 'CUSTOMER'"), 0);
  EXPECT_EQ(count("SELECT current_value FROM number_sequences WHERE sequence_key = 'ORDER'"), 5);
}

// A start runs the schema steps after the file's recorded one, and only
// those: a step the file records is taken as done.
TEST_F(RestartTest, RunsTheSchemaStepsAfterTheRecordedOne) {
  const char* outstanding_index =
      "SELECT count(*) FROM sqlite_master WHERE name = 'idx_orders_outstanding'";
  for (const int64_t recorded : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{3}, kSchemaVersion}) {
    SCOPED_TRACE(recorded);
    exec("DROP INDEX idx_orders_outstanding");
    exec("PRAGMA user_version = " + std::to_string(recorded));
    ASSERT_TRUE(init_database(conn()).ok());
    EXPECT_EQ(count(outstanding_index), recorded < 4 ? 1 : 0);
    EXPECT_EQ(count("PRAGMA user_version"), kSchemaVersion);
  }
}

// Step 4 widens the balance index of step 3 and adds the report indexes.
TEST_F(RestartTest, StepFourWidensTheBalanceIndexAndAddsTheReportIndexes) {
  exec("DROP INDEX idx_orders_outstanding");
  exec("DROP INDEX idx_orders_open");
  exec(
      "CREATE INDEX idx_orders_outstanding ON orders(customer_id, status, grand_total, "
      "amount_paid)");
  exec("PRAGMA user_version = 3");
  ASSERT_TRUE(init_database(conn()).ok());
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'idx_orders_outstanding' AND "
                  "sql LIKE '%order_date%'"),
            1);
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name IN ('idx_payments_day', "
                  "'idx_orders_date_totals', 'idx_orders_unpaid', 'idx_orders_open')"),
            4);
}

// Step 5 adds the orders list's index to a file that has step 4.
TEST_F(RestartTest, StepFiveAddsTheOrdersListIndex) {
  exec("DROP INDEX idx_orders_active");
  exec("PRAGMA user_version = 4");
  ASSERT_TRUE(init_database(conn()).ok());
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'idx_orders_active'"), 1);
  EXPECT_EQ(count("PRAGMA user_version"), kSchemaVersion);
}

// Step 6 adds the search index and the maintained figures with their
// triggers to a file that has step 5.
TEST_F(RestartTest, StepSixAddsTheSearchIndexAndTheFigures) {
  exec("DROP INDEX idx_orders_search");
  exec("DROP TABLE order_status_figures");
  exec("DROP TRIGGER figures_order_status_insert");
  exec("PRAGMA user_version = 5");
  ASSERT_TRUE(init_database(conn()).ok());
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name IN ('idx_orders_search', "
                  "'order_status_figures', 'figures_order_status_insert')"),
            3);
  EXPECT_EQ(count("PRAGMA user_version"), kSchemaVersion);
}

// Step 8 puts the order numbers' trigram table, filled with the orders
// already there and kept from then on, in place of the full-text index a
// build of step 7 made.
TEST_F(RestartTest, StepEightReplacesTheOrderSearchIndex) {
  exec("DROP TABLE order_number_trigrams");
  exec("DROP TRIGGER order_number_trigrams_insert");
  exec(
      "CREATE VIRTUAL TABLE orders_search USING fts5(order_number, content='orders', "
      "content_rowid='id', tokenize='trigram', detail='none', columnsize=0)");
  exec(
      "CREATE TRIGGER orders_search_insert AFTER INSERT ON orders BEGIN INSERT INTO "
      "orders_search(rowid, order_number) VALUES (new.id, new.order_number); END");
  exec("PRAGMA user_version = 7");
  exec(
      "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, subtotal, "
      "grand_total, created_by, created_at, updated_at) VALUES ('OLD-ONE', 1, '2020-01-01', 't', "
      "0, 0, 1, 't', 't')");
  ASSERT_TRUE(init_database(conn()).ok());
  EXPECT_EQ(count("PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name LIKE 'orders_search%'"), 0);
  exec(
      "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, subtotal, "
      "grand_total, created_by, created_at, updated_at) VALUES ('NEW-ONE', 1, '2026-01-01', 't', "
      "0, 0, 1, 't', 't')");
  EXPECT_EQ(count("SELECT count(*) FROM order_number_trigrams WHERE trigram = 'one'"), 2);
  EXPECT_EQ(*order_search_index_differences(conn()), 0);
}

// The initial password must not come back beside an administrator that has
// been given another login name.
TEST_F(RestartTest, RenamedAdministratorIsNotAddedAgain) {
  exec("UPDATE users SET username = 'boss' WHERE is_system = 1");
  ASSERT_TRUE(init_database(conn()).ok());
  EXPECT_EQ(count("SELECT count(*) FROM users"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM users WHERE username = 'admin'"), 0);
}

// A shop whose only administrator is an account of its own (a restored
// shop's owner, say) gets no built-in administrator beside it: only a shop
// without any account does.
TEST_F(RestartTest, AShopWithAccountsOfItsOwnGetsNoBuiltInAdministrator) {
  exec("UPDATE users SET username = 'owner', is_system = 0");
  ASSERT_TRUE(init_database(conn()).ok());
  EXPECT_EQ(count("SELECT count(*) FROM users"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM users WHERE username = 'owner'"), 1);
}

}  // namespace
}  // namespace qs::db
