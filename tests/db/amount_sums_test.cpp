/*
 * Checks that amount_sum_beyond_bound adds up the magnitudes in a table and names the table whose
 * total passes a bound. For each table of amounts two rows totalling 12 are inserted, the function
 * is asked with bounds 12 and 11, and a savepoint takes the rows away again. A last step uses the
 * default bound with amounts at the end of the 64-bit range.
 */
#include "db/amount_sums.h"

#include <gtest/gtest.h>

#include <string>

#include "db/column_domains.h"
#include "support/initialized_database.h"

namespace qs::db {
namespace {

class AmountSumsTest : public qs::testing::InitializedDatabaseTest {
 protected:
  // Runs every statement of `sql`.
  void script(const std::string& sql) {
    // sqlite3_exec runs several statements from one string, which the cases with a parent order
    // need. The message it sets on failure is SQLite's memory and must go back through
    // sqlite3_free, which accepts the null left on success.
    char* error = nullptr;
    const int rc = sqlite3_exec(conn().handle(), sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error != nullptr ? error : "");
    sqlite3_free(error);
  }
};

// Each table that holds amounts is held to the bound by the magnitudes of
// all its amounts together, whatever their signs; the bound is lowered here
// so that two rows reach it.
TEST_F(AmountSumsTest, EachTableIsHeldToTheBoundOverItsRowsAndColumns) {
  // The quotes are part of the value, so it can be pasted straight into the statements.
  const std::string time = "'2026-01-02T09:00:00+00:00'";
  struct Case {
    const char* table;
    // The signs are mixed so that a plain sum would show: in orders each row gives 1 + 3 + 2 = 6,
    // where adding with signs gives 2, and the account transactions 6 and -6 would cancel to 0.
    // Parent orders of other tables carry zero amounts, so that orders is not the table reported.
    std::string rows;  // two rows whose amounts' magnitudes add up to 12
  } cases[] = {
      {"orders",
       "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, subtotal, "
       "grand_total, amount_paid, created_by, created_at, updated_at) VALUES ('A', 1, "
       "'2026-01-02', " +
           time + ", 1, 3, -2, 1, " + time + ", " + time + "), ('B', 1, '2026-01-02', " + time +
           ", 1, 3, -2, 1, " + time + ", " + time + ")"},
      {"order_items",
       "INSERT INTO orders (id, order_number, customer_id, order_date, order_timestamp, subtotal, "
       "grand_total, created_by, created_at, updated_at) VALUES (50, 'C', 1, '2026-01-02', " +
           time + ", 0, 0, 1, " + time + ", " + time +
           "); INSERT INTO order_items (order_id, item_name, service_name, quantity, unit_price, "
           "line_total, created_at) VALUES (50, 'S', 'W', 1, 2, 3, " +
           time + "), (50, 'S', 'W', 1, -2, 3, " + time + ")"},
      {"payments",
       "INSERT INTO orders (id, order_number, customer_id, order_date, order_timestamp, subtotal, "
       "grand_total, created_by, created_at, updated_at) VALUES (60, 'D', 1, '2026-01-02', " +
           time + ", 0, 0, 1, " + time + ", " + time +
           "); INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, "
           "amount, payment_method, created_at) VALUES (60, 1, '2026-01-02', " +
           time + ", 6, 'CASH', " + time + "), (60, 1, '2026-01-02', " + time + ", 6, 'CASH', " +
           time + ")"},
      {"expenses",
       "INSERT INTO expenses (expense_date, amount, created_at, updated_at) VALUES "
       "('2026-01-02', 6, " +
           time + ", " + time + "), ('2026-01-02', 6, " + time + ", " + time + ")"},
      {"customer_account_transactions",
       "INSERT INTO customer_account_transactions (customer_id, transaction_type, amount, "
       "transaction_date, created_at) VALUES (1, 'OPENING_BALANCE', 6, '2026-01-02', " +
           time + "), (1, 'OPENING_BALANCE', -6, '2026-01-02', " + time + ")"},
      {"item_service_prices",
       "INSERT INTO item_service_prices (item_id, service_id, "
       "price, created_at, updated_at) SELECT i.id, s.id, 6, " +
           time + ", " + time +
           " FROM (SELECT id FROM items ORDER BY id LIMIT 2) AS i, (SELECT id FROM services "
           "ORDER BY id LIMIT 1) AS s"},
  };
  // Every table that holds amounts has its case.
  for (const auto& [table, column] : amount_columns()) {
    // A table with several amount columns comes up once for each and is simply looked up again.
    // When a new table gains an amount column, this check fails until a case is added.
    bool listed = false;
    for (const Case& c : cases) listed = listed || table == c.table;
    EXPECT_TRUE(listed) << table;
  }
  for (const Case& c : cases) {
    // The savepoint confines a case's rows, so that an earlier table cannot be over the bound when
    // the next one is tested.
    exec("SAVEPOINT one_table");
    // The seeded prices would pass a bound of 12 by themselves. The rollback brings them back, so
    // they are removed in each round.
    exec("DELETE FROM item_service_prices");
    script(c.rows);
    // The bound itself is still allowed: a total of 12 is not beyond 12, but it is beyond 11. An
    // ok result with no value means that no table is over.
    const auto at_the_bound = amount_sum_beyond_bound(conn(), "main", 12);
    ASSERT_TRUE(at_the_bound.ok()) << c.table << ": " << at_the_bound.error().text;
    EXPECT_FALSE(at_the_bound->has_value()) << c.table;
    const auto beyond = amount_sum_beyond_bound(conn(), "main", 11);
    ASSERT_TRUE(beyond.ok()) << c.table;
    ASSERT_TRUE(beyond->has_value()) << c.table;
    EXPECT_EQ((*beyond)->table, c.table);
    EXPECT_EQ((*beyond)->sum, "12") << c.table;
    // ROLLBACK TO undoes the rows but leaves the savepoint open; only RELEASE closes it, and
    // without that the savepoints would nest from round to round.
    exec("ROLLBACK TO one_table");
    exec("RELEASE one_table");
  }
  // The end of 64 bits is a value like any other: no "integer overflow",
  // in a file an earlier build wrote without the triggers that hold the sum.
  exec("DROP TRIGGER figures_magnitudes_expenses_insert");
  exec(
      "INSERT INTO expenses (expense_date, amount, created_at, updated_at) VALUES "
      "('2026-01-02', 9223372036854775807, " +
      time + ", " + time + "), ('2026-01-02', 9223372036854775807, " + time + ", " + time + ")");
  // Each amount fits 64 bits, but together they make 18446744073709551614, which does not. The
  // call must still succeed and name the table.
  const auto ends = amount_sum_beyond_bound(conn());
  ASSERT_TRUE(ends.ok()) << ends.error().text;
  ASSERT_TRUE(ends->has_value());
  EXPECT_EQ((*ends)->table, "expenses");
}

}  // namespace
}  // namespace qs::db
