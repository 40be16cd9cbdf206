// A shop whose counters or ids have reached what the page holds exactly
// refuses new rows with a sentence saying so, and writes nothing; SQLite
// itself would give ids to 2^63 - 1 and then answer "database or disk is
// full", and a number counter past it turns into a fraction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders_fixture.h"

namespace qs::testing {
namespace {

class UsedUpIdsTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    customer_ = add_customer("Amal", "0501234567");
  }
  // The counter of `table`'s ids set to `seq`.
  void counter_at(const std::string& table, const std::string& seq) {
    sql("DELETE FROM sqlite_sequence WHERE name = '" + table + "'");
    sql("INSERT INTO sqlite_sequence (name, seq) VALUES ('" + table + "', " + seq + ")");
  }
  int64_t customer_ = 0;
};

std::string ids_used_up(const std::string& table, const std::string& last) {
  return "The ids of table \"" + table + "\" are used up: the last one given is " + last +
         ", and ids go up to 9007199254740991 only. Nothing was saved.";
}

TEST_F(UsedUpIdsTest, EachCreatorRefusesWithASentenceAndWritesNothing) {
  const Json two_lines = order_input(customer_, Json::array({line(1, 500), line(2, 700)}));
  struct Case {
    const char* table;  // whose counter is at its end, or the number counter
    const char* seq;
    const char* command;
    Json args;
    std::string refusal;
  } cases[] = {
      {"orders",
       "9223372036854775806",
       "create_order",
       {{"input", two_lines}},
       ids_used_up("orders", "9223372036854775806")},
      {"orders",
       "9007199254740991",
       "create_order",
       {{"input", two_lines}},
       ids_used_up("orders", "9007199254740991")},
      {"order_items",
       "9007199254740990",
       "create_order",
       {{"input", two_lines}},
       ids_used_up("order_items", "9007199254740990")},
      {"order_status_history",
       "9007199254740991",
       "create_order",
       {{"input", two_lines}},
       ids_used_up("order_status_history", "9007199254740991")},
      {"audit_logs",
       "9007199254740991",
       "create_order",
       {{"input", two_lines}},
       ids_used_up("audit_logs", "9007199254740991")},
      {"ORDER",
       "9223372036854775806",
       "create_order",
       {{"input", two_lines}},
       "The number sequence \"ORDER\" is used up: its counter stands at 9223372036854775806, and "
       "numbers go up to 9007199254740991 only. Nothing was saved."},
      {"customers",
       "9007199254740991",
       "save_customer",
       {{"input", {{"name", "Bilal"}, {"mobile", "0502"}}}},
       ids_used_up("customers", "9007199254740991")},
      {"CUSTOMER",
       "9007199254740991",
       "save_customer",
       {{"input", {{"name", "Bilal"}, {"mobile", "0502"}}}},
       "The number sequence \"CUSTOMER\" is used up: its counter stands at 9007199254740991, "
       "and numbers go up to 9007199254740991 only. Nothing was saved."},
      {"expenses",
       "9007199254740991",
       "create_expense",
       {{"expenseDate", "2026-03-01"}, {"categoryId", 1}, {"amount", 500}, {"createdBy", 1}},
       ids_used_up("expenses", "9007199254740991")},
      {"time_slots",
       "9007199254740991",
       "create_time_slot",
       {{"slotName", "Late"}, {"startTime", "20:00"}, {"endTime", "22:00"}, {"displayOrder", 9}},
       ids_used_up("time_slots", "9007199254740991")},
  };
  for (const Case& c : cases) {
    const std::string table = c.table;
    const bool numbers = table == "ORDER" || table == "CUSTOMER";
    if (numbers) {
      sql("UPDATE number_sequences SET current_value = " + std::string(c.seq) +
          " WHERE sequence_key = '" + table + "'");
    } else {
      counter_at(table, c.seq);
    }
    const std::string before = scalar(
        "SELECT (SELECT count(*) FROM orders) || ' ' || (SELECT count(*) FROM customers) || ' ' "
        "|| (SELECT count(*) FROM expenses) || ' ' || (SELECT count(*) FROM time_slots) || ' ' "
        "|| (SELECT count(*) FROM audit_logs)");
    EXPECT_EQ(refuse(c.command, c.args), c.refusal) << table << " " << c.seq;
    EXPECT_EQ(
        scalar("SELECT (SELECT count(*) FROM orders) || ' ' || (SELECT count(*) FROM customers) "
               "|| ' ' || (SELECT count(*) FROM expenses) || ' ' || (SELECT count(*) FROM "
               "time_slots) || ' ' || (SELECT count(*) FROM audit_logs)"),
        before)
        << table;
    // Put back, the creator works again.
    if (numbers) {
      sql("UPDATE number_sequences SET current_value = 0 WHERE sequence_key = '" + table + "'");
    } else {
      counter_at(table, "0");
    }
  }
  EXPECT_EQ(create(two_lines)["order_number"], "ORD-000001");
}

}  // namespace
}  // namespace qs::testing
