#include "db/sequences.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qs::db
