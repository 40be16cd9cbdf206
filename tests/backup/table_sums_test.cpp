// Each table that holds amounts keeps their magnitudes, summed, within the
// bound its backup and restore hold: an entry command that would take a
// table past it is refused with a sentence naming the table, nothing of it
// is saved, and the shop's next backup is made; a shop at and just under
// the bound backs up, restores and holds it after.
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

// One entry command for each table that holds amounts, and how to raise a
// row's amount of that table so that the table stands where a case wants.
struct AmountEntry {
  const char* table;
  const char* grown;  // raises a row's amount by %d
  const char* cmd;
  Json args;
};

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

  // Each table's entry command; `n` tells apart the entries of one shop
  // (the item's code and the customer's mobile are the shop's only once).
  std::vector<AmountEntry> amount_entries(int n = 1) const {
    const Json expense = {
        {"expenseDate", today()}, {"categoryId", 500}, {"amount", 1000}, {"createdBy", 1}};
    const Json item = {
        {"itemCode", "BIG-" + std::to_string(n)},
        {"name", "Carpet"},
        {"prices",
         Json::array(
             {{{"service_id", 500}, {"service_name", "Null Steam"}, {"price_cents", 1000}}})}};
    const Json customer = {{"input",
                            {{"name", "Rich"},
                             {"mobile", "050999999" + std::to_string(n)},
                             {"opening_balance_cents", 1000}}}};
    const Json payment = {{"input",
                           {{"order_id", 50},
                            {"amount_cents", 100},
                            {"payment_method", "CASH"},
                            {"recorded_by", 1}}}};
    const Json order = {{"input", order_input(50, Json::array({line(1, 900)}))}};
    return {
        {"orders", "UPDATE orders SET subtotal = subtotal + %d WHERE id = 51", "create_order",
         order},
        {"order_items", "UPDATE order_items SET line_total = line_total + %d WHERE order_id = 51",
         "create_order", order},
        {"payments", "UPDATE payments SET amount = amount + %d WHERE is_void = 1", "record_payment",
         payment},
        {"customer_account_transactions",
         "UPDATE customer_account_transactions SET amount = amount + %d WHERE customer_id = 50",
         "save_customer", customer},
        {"item_service_prices",
         "UPDATE item_service_prices SET price = price + %d WHERE item_id = 500",
         "save_item_with_pricing", item},
        {"expenses", "UPDATE expenses SET amount = amount + %d WHERE is_void = 1", "create_expense",
         expense},
    };
  }

  // The counts of the rows the entry commands add.
  static constexpr const char* kRows =
      "SELECT (SELECT count(*) FROM orders) || ' ' || (SELECT count(*) FROM order_items) || ' ' "
      "|| (SELECT count(*) FROM payments) || ' ' || (SELECT count(*) FROM customers) || ' ' || "
      "(SELECT count(*) FROM items) || ' ' || (SELECT count(*) FROM expenses)";

  ScopedInstallValues backup_values_{with_backup_key_values(test_install_values())};
  FakeMachineIdentity machine_{test_machine()};
  backup::ScopedMachineIdentitySource use_machine_{machine_};
};

TEST_F(TableSumsTest, EveryAmountTableIsHeldToItsSumAtEntryAndTheShopStillBacksUp) {
  const std::vector<AmountEntry> cases = amount_entries();
  // Every table that holds amounts has its case.
  for (const auto& [table, column] : db::amount_columns()) {
    bool listed = false;
    for (const auto& c : cases) listed = listed || table == c.table;
    EXPECT_TRUE(listed) << table;
  }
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
    const std::string before = scalar(kRows);
    EXPECT_EQ(refuse(c.cmd, c.args), db::table_sum_refusal(c.table));
    EXPECT_EQ(scalar(kRows), before);
    EXPECT_EQ(magnitudes(c.table), std::to_string(kMaxStoredSum));
    const DoorAnswer made = invoke("backup_now", Json::object());
    EXPECT_TRUE(made.ok()) << made.body;
    sql(grow.replace(grow.find(room), room.size(), "-" + room));
  }
}

// A table's bound holds through the whole cycle, for each table that holds
// amounts: a shop just under the bound starts, backs up and restores, takes
// an entry up to the bound, backs up and restores at the bound, refuses an
// entry past it with the table's sentence (saving nothing of it), and backs
// up and restores again, still refusing it.
class TableSumsRoundTripTest : public TableSumsTest,
                               public ::testing::WithParamInterface<std::string> {
 protected:
  AmountEntry entry(int n) const {
    for (AmountEntry& e : amount_entries(n)) {
      if (e.table == GetParam()) return e;
    }
    ADD_FAILURE() << "no entry for " << GetParam();
    return {};
  }

  // Backs up and restores the live shop: its rows and the table's sum are
  // the same after.
  void back_up_and_restore(const std::string& which) {
    SCOPED_TRACE(which);
    const std::string rows = scalar(kRows);
    const std::string sum = magnitudes(GetParam());
    const DoorAnswer made = invoke("backup_now", Json::object());
    ASSERT_TRUE(made.ok()) << made.body;
    const DoorAnswer restored =
        invoke("restore_backup", {{"filename", made.json().get<std::string>()}});
    ASSERT_TRUE(restored.ok()) << restored.body;
    EXPECT_EQ(scalar(kRows), rows);
    EXPECT_EQ(magnitudes(GetParam()), sum);
  }

  // The entry `n` is refused with the table's sentence and saves nothing.
  void expect_refused(int n) {
    const std::string rows = scalar(kRows);
    const AmountEntry e = entry(n);
    EXPECT_EQ(refuse(e.cmd, e.args), db::table_sum_refusal(e.table));
    EXPECT_EQ(scalar(kRows), rows);
    EXPECT_EQ(magnitudes(GetParam()), std::to_string(kMaxStoredSum));
  }
};

TEST_P(TableSumsRoundTripTest, TheBoundHoldsThroughBackupRestoreAndTheNextEntries) {
  const std::string& table = GetParam();
  // What one entry adds to the table's sum.
  const int64_t first = std::stoll(magnitudes(table));
  const AmountEntry measured = entry(1);
  const DoorAnswer one = invoke(measured.cmd, measured.args);
  ASSERT_TRUE(one.ok()) << one.body;
  const int64_t step = std::stoll(magnitudes(table)) - first;
  ASSERT_GT(step, 0);
  // Just under the bound: room for one more entry.
  const std::string room = std::to_string(kMaxStoredSum - step - std::stoll(magnitudes(table)));
  std::string grow = measured.grown;
  sql(grow.replace(grow.find("%d"), 2, room));
  ASSERT_EQ(magnitudes(table), std::to_string(kMaxStoredSum - step));
  {
    auto conn = open();
    const Status started = db::init_database(conn);
    ASSERT_TRUE(started.ok()) << started.error().text;
  }
  back_up_and_restore("just under the bound");
  const AmountEntry within = entry(2);
  const DoorAnswer taken = invoke(within.cmd, within.args);
  ASSERT_TRUE(taken.ok()) << taken.body;
  ASSERT_EQ(magnitudes(table), std::to_string(kMaxStoredSum));
  back_up_and_restore("at the bound");
  expect_refused(3);
  back_up_and_restore("at the bound, after the refusal");
  expect_refused(4);
}

INSTANTIATE_TEST_SUITE_P(Tables, TableSumsRoundTripTest,
                         ::testing::Values("orders", "order_items", "payments",
                                           "customer_account_transactions", "item_service_prices",
                                           "expenses"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace qs::testing
