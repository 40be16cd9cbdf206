#include "db/sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "support/initialized_database.h"

namespace qs::db {
namespace {

using qs::testing::query_text;

class SequencesTest : public qs::testing::InitializedDatabaseTest {
 protected:
  // Draws one number in a transaction of its own and commits it.
  Result<std::string> draw(std::string_view key) {
    auto& conn = this->conn();
    QS_ASSIGN_OR_RETURN(auto tx, Transaction::begin(conn, Transaction::Mode::kImmediate));
    QS_ASSIGN_OR_RETURN(auto number, next_sequence_number(conn, key));
    QS_TRY(tx.commit());
    return number;
  }
};

TEST_F(SequencesTest, SeededSequencesCountFromOneAndStampTheDraw) {
  using namespace std::chrono;
  ScopedClockOverride clock([] { return SystemTime{sys_days{year{2026} / 5 / 4} + hours{8}}; });
  EXPECT_EQ(*draw("ORDER"), "ORD-000001");
  EXPECT_EQ(*draw("ORDER"), "ORD-000002");
  EXPECT_EQ(*draw("CUSTOMER"), "CUST-000001");
  EXPECT_EQ(*draw("CUSTOMER"), "CUST-000002");
  EXPECT_EQ(
      query_text(conn(), "SELECT updated_at FROM number_sequences WHERE sequence_key = 'ORDER'"),
      "2026-05-04T08:00:00+00:00");
}

TEST_F(SequencesTest, RollbackGivesTheNumberBack) {
  {
    auto& conn = this->conn();
    auto tx = Transaction::begin(conn, Transaction::Mode::kImmediate);
    ASSERT_TRUE(tx.ok());
    EXPECT_EQ(*next_sequence_number(conn, "ORDER"), "ORD-000001");
    EXPECT_EQ(*next_sequence_number(conn, "ORDER"), "ORD-000002");
  }  // rolled back, never committed
  EXPECT_EQ(count("SELECT current_value FROM number_sequences WHERE sequence_key = 'ORDER'"), 0);
  EXPECT_EQ(*draw("ORDER"), "ORD-000001");
}

TEST_F(SequencesTest, Formatting) {
  struct Case {
    int64_t current;  // value before the draw
    const char* pad;  // SQL literal
    const char* expected;
  };
  for (const Case& c : {
           Case{999999, "6", "ORD-1000000"},
           Case{1233, "6", "ORD-001234"},
           Case{4, "0", "ORD-5"},
           Case{4, "1", "ORD-5"},
           Case{8, "2", "ORD-09"},
       }) {
    auto& conn = this->conn();
    ASSERT_TRUE(execute_sql(conn, "UPDATE number_sequences SET current_value = " +
                                      std::to_string(c.current) + ", pad_length = " + c.pad +
                                      " WHERE sequence_key = 'ORDER'")
                    .ok());
    auto number = draw("ORDER");
    ASSERT_TRUE(number.ok()) << number.error().text;
    EXPECT_EQ(*number, c.expected);
  }
}

TEST_F(SequencesTest, Refusals) {
  auto missing = draw("INVOICE");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "Query returned no rows");

  struct Case {
    const char* pad;
    const char* text;
  };
  for (const Case& c : {
           Case{"NULL", "Invalid column type Null at index: 2, name: pad_length"},
           Case{"-1", "Invalid pad length -1 for sequence CUSTOMER"},
           Case{"65536", "Invalid pad length 65536 for sequence CUSTOMER"},
       }) {
    auto& conn = this->conn();
    ASSERT_TRUE(execute_sql(conn, std::string("UPDATE number_sequences SET pad_length = ") + c.pad +
                                      " WHERE sequence_key = 'CUSTOMER'")
                    .ok());
    auto number = draw("CUSTOMER");
    ASSERT_FALSE(number.ok()) << c.pad;
    EXPECT_EQ(number.error().text, c.text);
  }
  // A refused draw inside a rolled-back transaction used no number.
  EXPECT_EQ(count("SELECT current_value FROM number_sequences WHERE sequence_key = 'CUSTOMER'"), 0);
}

// A counter gives numbers while the page holds them exactly; at its end,
// or holding no whole number, every draw is refused with a sentence, never
// a storage or type error, and the counter stays as it was.
TEST_F(SequencesTest, ACounterAtItsEndIsRefusedWithASentence) {
  struct Case {
    const char* value;  // SQL literal
    std::string drawn;  // the number, or the refusal
  } cases[] = {
      {"9007199254740990", "CUST-9007199254740991"},
      {"9007199254740991",
       "The number sequence \"CUSTOMER\" is used up: its counter stands at 9007199254740991, "
       "and numbers go up to 9007199254740991 only. Nothing was saved."},
      {"9223372036854775806",
       "The number sequence \"CUSTOMER\" is used up: its counter stands at "
       "9223372036854775806, and numbers go up to 9007199254740991 only. Nothing was saved."},
      {"9223372036854775807.0",
       "The number sequence \"CUSTOMER\" cannot give a number: its counter holds "
       "\"9.22337203685478e+18\" where a whole number belongs. Nothing was saved."},
      {"'lots'",
       "The number sequence \"CUSTOMER\" cannot give a number: its counter holds \"lots\" "
       "where a whole number belongs. Nothing was saved."},
  };
  for (const Case& c : cases) {
    exec(std::string("UPDATE number_sequences SET current_value = ") + c.value +
         " WHERE sequence_key = 'CUSTOMER'");
    auto number = draw("CUSTOMER");
    EXPECT_EQ(number.ok() ? *number : number.error().text, c.drawn) << c.value;
  }
}

// Every table that counts its ids refuses a row whose id would pass what
// the page holds exactly, by its counter or by its highest id.
TEST_F(SequencesTest, TablesWhoseIdsAreUsedUpRefuseNewRows) {
  std::vector<std::string> tables;
  {
    auto stmt = Statement::prepare(conn(),
                                   "SELECT name FROM sqlite_schema WHERE type = 'table' AND sql "
                                   "LIKE '%AUTOINCREMENT%' ORDER BY name");
    ASSERT_TRUE(stmt.ok());
    while (stmt->step().value()) tables.push_back(stmt->get_text(0).value());
  }
  ASSERT_GE(tables.size(), 17u);
  for (const std::string& table : tables) {
    exec("DELETE FROM sqlite_sequence WHERE name = '" + table + "'");
    exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('" + table + "', 9007199254740989)");
    EXPECT_TRUE(check_ids_left(conn(), table).ok()) << table;
    EXPECT_TRUE(check_ids_left(conn(), table, 2).ok()) << table;
    const Status three = check_ids_left(conn(), table, 3);
    ASSERT_FALSE(three.ok()) << table;
    EXPECT_EQ(three.error().text,
              "The ids of table \"" + table +
                  "\" are used up: the last one given is 9007199254740989, and ids go up to "
                  "9007199254740991 only. Nothing was saved.");
    exec("UPDATE sqlite_sequence SET seq = 0 WHERE name = '" + table + "'");
    EXPECT_TRUE(check_ids_left(conn(), table).ok()) << table;
  }
  // The highest id counts as the counter does.
  exec("INSERT INTO expense_categories (id, name) VALUES (9223372036854775807, 'Last')");
  exec("UPDATE sqlite_sequence SET seq = 0 WHERE name = 'expense_categories'");
  const Status last = check_ids_left(conn(), "expense_categories");
  ASSERT_FALSE(last.ok());
  EXPECT_EQ(last.error().text,
            "The ids of table \"expense_categories\" are used up: the last one given is "
            "9223372036854775807, and ids go up to 9007199254740991 only. Nothing was saved.");
}

}  // namespace
}  // namespace qs::db
