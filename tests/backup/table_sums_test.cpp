// Each table that holds amounts keeps their magnitudes, summed, within the
// bound its backup and restore hold: an entry command that would take a
// table past it is refused with a sentence naming the table, nothing of it
// is saved, and the shop's next backup is made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/machine_identity.h"
#include "commands/shop_rows_fixture.h"
#include "core/stored_values.h"
#include "db/amount_sums.h"
#include "db/column_domains.h"
#include "db/init_database.h"
#include "support/fake_machine_identity.h"

namespace qs::testing {
namespace {

class TableSumsTest : public ShopRowsTest {
 protected:
  // The sum of the magnitudes of `table`'s amounts, exactly.
  std::string magnitudes(const std::string& table) {
    std::string sum;
    for (const auto& [t, column] : db::amount_columns()) {
      if (t != table) continue;
      sum += (sum.empty() ? "" : " + ") +
             std::string("IFNULL(SUM(abs(").append(column).append(")), 0)");
    }
    return scalar("SELECT " + sum + " FROM " + table);
  }

  ScopedInstallValues backup_values_{with_backup_key_values(test_install_values())};
  FakeMachineIdentity machine_{test_machine()};
  backup::ScopedMachineIdentitySource use_machine_{machine_};
};

TEST_F(TableSumsTest, EveryAmountTableIsHeldToItsSumAtEntryAndTheShopStillBacksUp) {
  const Json expense = {
      {"expenseDate", today()}, {"categoryId", 500}, {"amount", 1000}, {"createdBy", 1}};
  const Json item = {
      {"itemCode", "BIG-1"},
      {"name", "Carpet"},
      {"prices",
       Json::array(
           {{{"service_id", 500}, {"service_name", "Null Steam"}, {"price_cents", 1000}}})}};
  const Json customer = {
      {"input", {{"name", "Rich"}, {"mobile", "0509999999"}, {"opening_balance_cents", 1000}}}};
  const Json payment = {
      {"input",
       {{"order_id", 50}, {"amount_cents", 1000}, {"payment_method", "CASH"}, {"recorded_by", 1}}}};
  const Json order = {{"input", order_input(50, Json::array({line(1, 900)}))}};
  const struct {
    const char* table;
    const char* grown;  // a row's amount, raised so that the table is at the bound
    const char* cmd;
    Json args;
  } cases[] = {
      {"orders", "UPDATE orders SET subtotal = subtotal + %d WHERE id = 51", "create_order", order},
      {"order_items", "UPDATE order_items SET line_total = line_total + %d WHERE order_id = 51",
       "create_order", order},
      {"payments", "UPDATE payments SET amount = amount + %d WHERE is_void = 1", "record_payment",
       payment},
      {"customer_account_transactions",
       "UPDATE customer_account_transactions SET amount = amount + %d", "save_customer", customer},
      {"item_service_prices",
       "UPDATE item_service_prices SET price = price + %d WHERE item_id = 500",
       "save_item_with_pricing", item},
      {"expenses", "UPDATE expenses SET amount = amount + %d WHERE is_void = 1", "create_expense",
       expense},
  };
  // Every table that holds amounts has its case.
  for (const auto& [table, column] : db::amount_columns()) {
    bool listed = false;
    for (const auto& c : cases) listed = listed || table == c.table;
    EXPECT_TRUE(listed) << table;
  }
  const std::string rows =
      "SELECT (SELECT count(*) FROM orders) || ' ' || (SELECT count(*) FROM order_items) || ' ' "
      "|| (SELECT count(*) FROM payments) || ' ' || (SELECT count(*) FROM customers) || ' ' || "
      "(SELECT count(*) FROM items) || ' ' || (SELECT count(*) FROM expenses)";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    // As an earlier build may have left it: a row's amount beyond the bound
    // of one amount, the table's sum at its own bound; the start keeps it.
    const std::string room = std::to_string(kMaxStoredSum - std::stoll(magnitudes(c.table)));
    std::string grow = c.grown;
    grow.replace(grow.find("%d"), 2, room);
    sql(grow);
    ASSERT_EQ(magnitudes(c.table), std::to_string(kMaxStoredSum));
    {
      auto conn = open();
      const Status started = db::init_database(conn);
      ASSERT_TRUE(started.ok()) << started.error().text;
    }
    const std::string before = scalar(rows);
    EXPECT_EQ(refuse(c.cmd, c.args), db::table_sum_refusal(c.table));
    EXPECT_EQ(scalar(rows), before);
    EXPECT_EQ(magnitudes(c.table), std::to_string(kMaxStoredSum));
    const DoorAnswer made = invoke("backup_now", Json::object());
    EXPECT_TRUE(made.ok()) << made.body;
    sql(grow.replace(grow.find(room), room.size(), "-" + room));
  }
}

}  // namespace
}  // namespace qs::testing
