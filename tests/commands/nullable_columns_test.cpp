// Every column the schema lets be NULL, set to NULL in every row, leaves
// every command that reads the shop answering: a row another program wrote,
// or an older build left, never takes a screen down.
#include <string>
#include <vector>

#include "commands/shop_rows_fixture.h"

namespace qs::testing {
namespace {

class NullableColumnsTest : public ShopRowsTest {};

TEST_F(NullableColumnsTest, EveryReaderAnswersWithEachNullableColumnNull) {
  const std::vector<Column> columns = nullable_columns();
  ASSERT_GT(columns.size(), 50u);
  const auto commands = readers();
  for (const auto& [cmd, args] : commands) {
    const DoorAnswer before = invoke(cmd, args);
    ASSERT_TRUE(before.ok()) << cmd << ": " << before.body;
  }
  for (const Column& column : columns) {
    SCOPED_TRACE(column.table + "." + column.name);
    const std::string where = column.name + " IS NOT NULL";
    EXPECT_NE(scalar("SELECT COUNT(*) FROM " + column.table + " WHERE " + where), "0")
        << "the fixture leaves it NULL everywhere";
    sql("CREATE TABLE kept AS SELECT rowid AS r, " + column.name + " AS v FROM " + column.table);
    sql("UPDATE " + column.table + " SET " + column.name + " = NULL");
    for (const auto& [cmd, args] : commands) {
      const DoorAnswer answer = invoke(cmd, args);
      EXPECT_TRUE(answer.ok()) << cmd << ": " << answer.body;
    }
    sql("UPDATE " + column.table + " SET " + column.name +
        " = (SELECT v FROM kept WHERE r = " + column.table + ".rowid)");
    sql("DROP TABLE kept");
  }
}

// A restored shop holding NULL in a column with a declared default answers
// every reader as the same shop holding that default: the restore stores
// the default, so that SQL filters and sums (`is_void = 0`, `grand_total -
// amount_paid`) count the row as the readers show it.
TEST_F(NullableColumnsTest, ARestoreStoresTheDefaultOfEachNullColumn) {
  // Every account of a restored shop must be one someone can sign in with.
  sql("UPDATE users SET password_hash = (SELECT password_hash FROM users WHERE id = 1)");
  const auto commands = readers();
  // What every reader answers once the shop, as it is now, is restored.
  auto restored_answers = [&] {
    const Status restored = restore_copy();
    EXPECT_TRUE(restored.ok()) << restored.error().text;
    std::vector<std::string> answers;
    for (const auto& [cmd, args] : commands) {
      answers.push_back(cmd + " " + args.dump() + ": " + invoke(cmd, args).body);
    }
    return answers;
  };
  std::vector<Column> defaulted;
  for (const Column& column : nullable_columns()) {
    if (column.default_value.empty() || column.default_value == "NULL") continue;
    // An account's NULL active flag lets nobody in: it is stored as 0.
    if (column.table == "users" && column.name == "is_active") continue;
    defaulted.push_back(column);
    sql("UPDATE " + column.table + " SET " + column.name + " = " + column.default_value);
  }
  const std::vector<std::string> with_defaults = restored_answers();
  for (const Column& column : defaulted) {
    SCOPED_TRACE(column.table + "." + column.name);
    sql("UPDATE " + column.table + " SET " + column.name + " = NULL");
    EXPECT_EQ(restored_answers(), with_defaults);
    EXPECT_EQ(scalar("SELECT count(*) FROM " + column.table + " WHERE " + column.name + " IS NULL"),
              "0");
  }
  EXPECT_GE(defaulted.size(), 30u);
  sql("UPDATE users SET is_active = NULL WHERE id = 50");
  restored_answers();
  EXPECT_EQ(scalar("SELECT is_active FROM users WHERE id = 50"), "0");
}

// The commands that change a row read its nullable columns the same way: a
// NULL flag or amount is the column's default, never "not found".
TEST_F(NullableColumnsTest, WritersReadANullAsTheColumnsDefault) {
  const std::string payment = scalar("SELECT id FROM payments WHERE is_void = 0");
  const std::string expense = scalar("SELECT id FROM expenses WHERE is_void = 0");
  const struct {
    std::string null_sql;
    const char* cmd;
    Json args;
  } cases[] = {
      {"UPDATE orders SET amount_paid = NULL WHERE id = 50",
       "record_payment",
       {{"input",
         {{"order_id", 50},
          {"amount_cents", 100},
          {"payment_method", "CASH"},
          {"recorded_by", 1}}}}},
      {"UPDATE payments SET is_void = NULL WHERE id = " + payment,
       "void_payment",
       {{"paymentId", std::stoll(payment)}, {"voidedBy", 1}, {"voidReason", "typo"}}},
      {"UPDATE expenses SET is_void = NULL WHERE id = " + expense,
       "void_expense",
       {{"id", std::stoll(expense)}, {"voidedBy", 1}, {"voidReason", "typo"}}},
      {"UPDATE orders SET status = NULL WHERE id = 50",
       "update_order_status",
       {{"orderId", 50}, {"newStatus", "PROCESSING"}, {"userId", 1}}},
      {"UPDATE users SET is_system = NULL, is_active = NULL WHERE id = 50",
       "update_user",
       {{"id", 50}, {"name", "Dan"}, {"role", "DRIVER"}, {"isActive", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.null_sql);
    sql(c.null_sql);
    const DoorAnswer answer = invoke(c.cmd, c.args);
    EXPECT_TRUE(answer.ok()) << c.cmd << ": " << answer.body;
  }
  EXPECT_EQ(scalar("SELECT amount_paid FROM orders WHERE id = 50"), "100");
  EXPECT_EQ(scalar("SELECT status FROM orders WHERE id = 50"), "PROCESSING");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM payments WHERE is_void = 0"), "1");
}

// An account whose active flag is NULL is not active anywhere: it is left
// out of the list and its sign-in is refused as a deactivated account's.
TEST_F(NullableColumnsTest, AUserWithANullActiveFlagIsNeitherListedNorSignedIn) {
  sql("UPDATE users SET password_hash = (SELECT password_hash FROM users WHERE id = 1), "
      "is_active = NULL, is_system = NULL WHERE id = 50");
  for (const Json& user : call("list_users")) EXPECT_NE(user["username"], "dan");
  EXPECT_EQ(
      refuse("login", {{"username", "dan"}, {"password", std::string(kInitialAdminPassword)}}),
      "This account has been deactivated");
  for (const Json& driver : call("get_drivers")) EXPECT_NE(driver["id"], 50);
}

}  // namespace
}  // namespace qs::testing
