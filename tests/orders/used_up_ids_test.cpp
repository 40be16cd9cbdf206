// A shop whose counters or ids have reached the bound of ids (the one the
// backup and the restore hold) refuses new rows with a sentence saying so,
// and writes nothing; SQLite itself would give ids to 2^63 - 1 and then
// answer "database or disk is full", and a number counter past it turns
// into a fraction.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/stored_values.h"
#include "orders_fixture.h"

namespace qs::testing {
namespace {

// Table-driven check of what happens when an id counter or a number counter runs out. Each case
// pushes one counter to its end, calls a creating command, compares the refusal with the expected
// sentence, and compares row counts taken before and after the call. The counter is then put back
// to 0 so that the next case meets only its own exhausted counter. The customer made in SetUp is
// the one the order input refers to.
class UsedUpIdsTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    customer_ = add_customer("Amal", "0501234567");
  }
  // The counter of `table`'s ids set to `seq`.
  void counter_at(const std::string& table, const std::string& seq) {
    // Delete and insert rather than update: SQLite keeps no row in sqlite_sequence for a table
    // until its first insert, so an UPDATE could change nothing and leave the counter where it
    // was.
    sql("DELETE FROM sqlite_sequence WHERE name = '" + table + "'");
    sql("INSERT INTO sqlite_sequence (name, seq) VALUES ('" + table + "', " + seq + ")");
  }
  int64_t customer_ = 0;
};

// Text, because it is spliced into SQL and into the expected message. kPastTheBound is one higher:
// the id a table would hand out next when its counter stands here.
constexpr const char* kAtTheBound = "1000000000000000";
constexpr int64_t kPastTheBound = 1'000'000'000'000'001;

// Names the counter's present value, whereas the ids_used_up cases name the id that would come
// next: 9223372036854775806 is quoted as it stands here, but becomes INT64_MAX for orders.
std::string numbers_used_up(const std::string& key, const std::string& counter) {
  return "The number sequence \"" + key + "\" is used up: its counter stands at " + counter +
         ", and numbers go up to 1000000000000000 only. " + kBoundReachedWayForward;
}

TEST_F(UsedUpIdsTest, EachCreatorRefusesWithASentenceAndWritesNothing) {
  // Two lines matter for the order_items case: from 999999999999999 the first line would still get
  // 1000000000000000, and only the second would pass the bound.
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
       ids_used_up("orders", INT64_MAX)},
      {"orders",
       kAtTheBound,
       "create_order",
       {{"input", two_lines}},
       ids_used_up("orders", kPastTheBound)},
      {"order_items",
       "999999999999999",
       "create_order",
       {{"input", two_lines}},
       ids_used_up("order_items", kPastTheBound)},
      {"order_status_history",
       kAtTheBound,
       "create_order",
       {{"input", two_lines}},
       ids_used_up("order_status_history", kPastTheBound)},
      {"audit_logs",
       kAtTheBound,
       "create_order",
       {{"input", two_lines}},
       ids_used_up("audit_logs", kPastTheBound)},
      {"ORDER",
       "9223372036854775806",
       "create_order",
       {{"input", two_lines}},
       numbers_used_up("ORDER", "9223372036854775806")},
      {"ORDER",
       kAtTheBound,
       "create_order",
       {{"input", two_lines}},
       numbers_used_up("ORDER", kAtTheBound)},
      {"customers",
       kAtTheBound,
       "save_customer",
       {{"input", {{"name", "Bilal"}, {"mobile", "0502"}}}},
       ids_used_up("customers", kPastTheBound)},
      {"CUSTOMER",
       kAtTheBound,
       "save_customer",
       {{"input", {{"name", "Bilal"}, {"mobile", "0502"}}}},
       numbers_used_up("CUSTOMER", kAtTheBound)},
      {"expenses",
       kAtTheBound,
       "create_expense",
       {{"expenseDate", "2026-03-01"}, {"categoryId", 1}, {"amount", 500}, {"createdBy", 1}},
       ids_used_up("expenses", kPastTheBound)},
      {"expense_categories",
       kAtTheBound,
       "create_expense_category",
       {{"name", "Parking fees"}},
       ids_used_up("expense_categories", kPastTheBound)},
      {"time_slots",
       kAtTheBound,
       "create_time_slot",
       {{"slotName", "Late"}, {"startTime", "20:00"}, {"endTime", "22:00"}, {"displayOrder", 9}},
       ids_used_up("time_slots", kPastTheBound)},
      {"users",
       kAtTheBound,
       "create_user",
       {{"name", "Zoe"},
        {"username", "zoe"},
        {"passwordCleartext", "z1"},
        {"role", "CASHIER"},
        {"mobile", nullptr},
        {"email", nullptr}},
       ids_used_up("users", kPastTheBound)},
  };
  for (const Case& c : cases) {
    const std::string table = c.table;
    // These two keys are rows of number_sequences; the other names are tables whose ids SQLite
    // counts.
    const bool numbers = table == "ORDER" || table == "CUSTOMER";
    if (numbers) {
      sql("UPDATE number_sequences SET current_value = " + std::string(c.seq) +
          " WHERE sequence_key = '" + table + "'");
    } else {
      counter_at(table, c.seq);
    }
    // Counts joined into one string, so one comparison covers seven tables. With orders among
    // them, an order row left behind by a refusal over its lines or history would show.
    const std::string rows =
        "SELECT (SELECT count(*) FROM orders) || ' ' || (SELECT count(*) FROM customers) || ' ' "
        "|| (SELECT count(*) FROM expenses) || ' ' || (SELECT count(*) FROM time_slots) || ' ' "
        "|| (SELECT count(*) FROM audit_logs) || ' ' || (SELECT count(*) FROM users) || ' ' || "
        "(SELECT count(*) FROM expense_categories)";
    const std::string before = scalar(rows);
    EXPECT_EQ(refuse(c.command, c.args), c.refusal) << table << " " << c.seq;
    EXPECT_EQ(scalar(rows), before) << table;
    // Put back, the creator works again.
    if (numbers) {
      // Needed because several cases share create_order: a counter left at its end would make the
      // next case fail with the wrong sentence.
      sql("UPDATE number_sequences SET current_value = 0 WHERE sequence_key = '" + table + "'");
    } else {
      counter_at(table, "0");
    }
  }
  // The ORDER counter was put back to 0, so the next number is 1.
  EXPECT_EQ(create(two_lines)["order_number"], "ORD-000001");
}

}  // namespace
}  // namespace qs::testing
