// A restore brings in only counters and ids the page holds exactly, with
// room to grow, and only sums that stay in 64 bits; a file beyond them is
// refused naming the table, column and value, on both restore paths. (A
// row that breaks a CHECK is named so too: restored_rows_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/rebuilt_database.h"
#include "backup/restore.h"
#include "core/stored_values.h"
#include "db/query_value.h"
#include "db/sequences.h"
#include "restore_fixture.h"
#include "support/row_time.h"

namespace qs::backup {
namespace {

using testing::kOrderColumns;
using testing::kRowTime;
using testing::order_values;
using testing::read_bytes;
using testing::Refusal;
using testing::RestoreTest;

// Both ways a restore takes: a copy of the program's own file is checked
// in place; one whose header differs is rebuilt row by row.
const std::vector<std::string> kWays = {"in-place", "rebuilt"};

class RestoredLimitsTest : public RestoreTest {
 protected:
  // A copy of the live shop holding one order, changed by `sql`, taking
  // `way`.
  std::string shop_with(const std::string& name, const std::string& way, const std::string& sql) {
    const std::string path = copy_of_live(name + "-" + way + ".db");
    exec("INSERT OR IGNORE INTO orders (" + std::string(kOrderColumns) + ") VALUES (" +
             order_values("ORD-000001") + "); " + sql +
             (way == "rebuilt" ? "; PRAGMA application_id = 7" : ""),
         path);
    return path;
  }
};

// Counters near the end of their range, or just past the bound, and an id
// the page cannot hold; the ends of the range themselves: restore_test.cpp.
TEST_F(RestoredLimitsTest, CountersAndIdsBeyondTheBoundAreRefusedNamingThem) {
  const std::string refused = kRefusedRowPrefix;
  const std::string bound =
      " is beyond the bound of ids and counters, -1000000000000000 to "
      "1000000000000000";
  struct Case {
    const char* name;
    std::string sql;
    std::string refusal;
  } cases[] = {
      {"orders-counter-near-its-end",
       "UPDATE sqlite_sequence SET seq = 9223372036854775806 WHERE name = 'orders'",
       refused + "table \"orders\", column \"id\": the counter of its ids: 9223372036854775806" +
           bound},
      {"customers-counter-past-the-bound",
       "UPDATE sqlite_sequence SET seq = 1000000000000001 WHERE name = 'customers'",
       refused + "table \"customers\", column \"id\": the counter of its ids: 1000000000000001" +
           bound},
      {"order-number-counter-near-its-end",
       "UPDATE number_sequences SET current_value = 9223372036854775806 WHERE sequence_key = "
       "'ORDER'",
       refused + "table \"number_sequences\", column \"current_value\": 9223372036854775806" +
           bound + " (the row \"ORDER\")"},
      {"reference-past-the-bound",
       "INSERT INTO audit_logs (action, entity_type, entity_id, created_at) VALUES ('X', "
       "'Order', 9007199254740993, " +
           kRowTime + ")",
       refused + "table \"audit_logs\", column \"entity_id\": 9007199254740993" + bound +
           " (the row with id 1)"},
  };
  std::vector<Refusal> refusals;
  for (const Case& c : cases) {
    for (const std::string& way : kWays) {
      refusals.push_back(
          {std::string(c.name) + "-" + way, read_bytes(shop_with(c.name, way, c.sql)), c.refusal});
    }
  }
  expect_refused(refusals);
}

// At the bound itself the shop restores and keeps giving numbers and ids.
TEST_F(RestoredLimitsTest, CountersAtTheBoundRestoreAndGoOn) {
  for (const std::string& way : kWays) {
    const std::string path = shop_with(
        "at-the-bound", way,
        "UPDATE sqlite_sequence SET seq = 1000000000000000 WHERE name = 'orders'; UPDATE "
        "number_sequences SET current_value = 1000000000000000 WHERE sequence_key = 'ORDER'");
    const Status restored = restore_from_file_path(db_path(), path);
    ASSERT_TRUE(restored.ok()) << way << ": " << restored.error().text;
    auto live = db::Connection::open(db_path());
    ASSERT_TRUE(live.ok());
    auto tx = db::Transaction::begin(*live);
    ASSERT_TRUE(tx.ok());
    EXPECT_EQ(db::next_sequence_number(*live, "ORDER").value(), "ORD-1000000000000001") << way;
    EXPECT_TRUE(db::check_ids_left(*live, "orders").ok()) << way;
    EXPECT_TRUE(db::execute_sql(*live, "INSERT INTO orders (" + std::string(kOrderColumns) +
                                           ") VALUES (" + order_values("ORD-X") + ")")
                    .ok());
    EXPECT_EQ(live->last_insert_rowid(), 1'000'000'000'000'001) << way;
  }
}

// Amounts each within their bound whose sums would leave 64 bits (about a
// hundred thousand orders at the bound on every amount) are refused before
// any figure is counted, naming the table.
TEST_F(RestoredLimitsTest, SumsThatCouldLeaveSixtyFourBitsAreRefusedNamingTheTable) {
  const std::string amounts =
      "subtotal, priority_surcharge_pct, priority_surcharge_amount, discount_value, "
      "discount_amount, tax_rate, tax_amount, delivery_charge, grand_total, amount_paid";
  const int64_t rows = kMaxStoredSum / (10 * kMaxStoredAmount) + 1;
  const std::string path = copy_of_live("sums.db");
  // Without the derived tables' triggers and the orders' indexes the rows
  // go in at once; the restore makes both again whatever the file holds.
  drop_objects(path,
               "type = 'trigger' OR (type = 'index' AND tbl_name = 'orders' AND sql IS "
               "NOT NULL)");
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows) + ") INSERT INTO orders (order_number, customer_id, " +
           "order_date, order_timestamp, created_by, created_at, updated_at, " + amounts +
           ") SELECT 'ORD-' || i, 1, '2026-01-02', " + kRowTime + ", 1, " + kRowTime + ", " +
           kRowTime +
           ", 1000000000000, 1000000000000, 1000000000000, 1000000000000, 1000000000000, "
           "1000000000000, 1000000000000, 1000000000000, 1000000000000, -1000000000000 FROM "
           "n",
       path);
  expect_refused({
      {"sums.db", read_bytes(path),
       std::string(kRefusedRowPrefix) +
           "table \"orders\": its amounts add up to 1000010000000000000 (as magnitudes), beyond "
           "the bound of 1000000000000000000 for one table"},
  });
}

}  // namespace
}  // namespace qs::backup
