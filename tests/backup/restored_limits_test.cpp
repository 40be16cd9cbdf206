// A restore brings in only ids the page holds exactly, sets back a used-up
// counter where the rows leave room, and brings in only sums that stay in
// 64 bits; a file beyond them is refused naming the table, column and
// value, on both restore paths. (A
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

// An id the page cannot hold is refused naming it; the ends of the range
// themselves: restore_test.cpp.
TEST_F(RestoredLimitsTest, IdsBeyondTheBoundAreRefusedNamingThem) {
  const std::string refusal = std::string(kRefusedRowPrefix) +
                              "table \"audit_logs\", column \"entity_id\": 9007199254740993 is "
                              "beyond the bound of ids and counters, -1000000000000000 to "
                              "1000000000000000 (the row with id 1)";
  std::vector<Refusal> refusals;
  for (const std::string& way : kWays) {
    refusals.push_back({"reference-past-the-bound-" + way,
                        read_bytes(shop_with("reference-past-the-bound", way,
                                             "INSERT INTO audit_logs (action, entity_type, "
                                             "entity_id, created_at) VALUES ('X', 'Order', "
                                             "9007199254740993, " +
                                                 kRowTime + ")")),
                        refusal});
  }
  expect_refused(refusals);
}

// A counter used up (at the bound of ids, near the end of its range or just
// past the bound) while the rows leave room below it is set back to the
// highest in use, logged, and the restored shop goes on giving numbers and
// ids, on both ways.
TEST_F(RestoredLimitsTest, UsedUpCountersAreSetBackAndGoOn) {
  const char* const counters[] = {"1000000000000000", "1000000000000001", "9223372036854775806",
                                  "9223372036854775807"};
  for (const std::string& way : kWays) {
    for (const char* counter : counters) {
      const std::string path =
          shop_with(std::string("used-up-") + counter, way,
                    std::string("UPDATE sqlite_sequence SET seq = ") + counter +
                        " WHERE name IN ('orders', 'customers'); UPDATE number_sequences SET "
                        "current_value = " +
                        counter + " WHERE sequence_key = 'ORDER'");
      constexpr const char* kSetBack =
          "SELECT count(*) FROM audit_logs WHERE action = 'COUNTER_SET_BACK'";
      const int64_t logged = db::query_int(db::Connection::open(path).value(), kSetBack).value();
      const Status restored = restore_from_file_path(db_path(), path);
      ASSERT_TRUE(restored.ok()) << way << " " << counter << ": " << restored.error().text;
      auto live = db::Connection::open(db_path());
      ASSERT_TRUE(live.ok());
      EXPECT_EQ(db::query_int(*live, kSetBack).value(), logged + 3) << way << " " << counter;
      auto tx = db::Transaction::begin(*live);
      ASSERT_TRUE(tx.ok());
      EXPECT_EQ(db::next_sequence_number(*live, "ORDER").value(), "ORD-000002") << way;
      EXPECT_TRUE(db::execute_sql(*live, "INSERT INTO orders (" + std::string(kOrderColumns) +
                                             ") VALUES (" + order_values("ORD-X") + ")")
                      .ok());
      const int64_t top = db::query_int(*live,
                                        "SELECT max(id) FROM orders WHERE order_number "
                                        "<> 'ORD-X'")
                              .value();
      EXPECT_EQ(live->last_insert_rowid(), top + 1) << way << " " << counter;
    }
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
