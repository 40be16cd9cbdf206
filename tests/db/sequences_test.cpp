#include "db/sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/stored_values.h"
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
      {"999999999999999", "CUST-1000000000000000"},
      {"1000000000000000",
       "The number sequence \"CUSTOMER\" is used up: its counter stands at 1000000000000000, "
       "and numbers go up to 1000000000000000 only. " +
           std::string(kBoundReachedWayForward)},
      {"9223372036854775806",
       "The number sequence \"CUSTOMER\" is used up: its counter stands at "
       "9223372036854775806, and numbers go up to 1000000000000000 only. " +
           std::string(kBoundReachedWayForward)},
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

// An INSERT of one row into `table` that any of its columns takes (the
// test turns foreign keys off): as any creator, import or hand-made SQL
// would add one, with no check of its own.
std::string one_new_row(const Connection& conn, const std::string& table) {
  auto stmt = Statement::prepare(conn,
                                 "SELECT name, type, \"notnull\", dflt_value IS NULL, pk FROM "
                                 "pragma_table_info(?)");
  EXPECT_TRUE(stmt.ok());
  EXPECT_TRUE(stmt->bind_all(table).ok());
  std::string columns;
  std::string values;
  static int made = 0;
  while (stmt->step().value()) {
    const bool needed = stmt->get_int(2).value() != 0 && stmt->get_int(3).value() != 0;
    if (stmt->get_int(4).value() != 0 || !needed) continue;
    const std::string type = stmt->get_text(1).value();
    columns += (columns.empty() ? "" : ", ") + stmt->get_text(0).value();
    values += (values.empty() ? "" : ", ") +
              (type == "TEXT" ? "'row " + std::to_string(++made) + "'" : std::to_string(++made));
  }
  return columns.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                         : "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")";
}

// Every table of the shop that counts its ids takes rows up to the bound of
// ids and refuses the next one, whoever inserts it, with a sentence and a
// way forward; nothing of the refused statement or its transaction stays.
TEST_F(SequencesTest, EveryInsertBeyondTheBoundOfIdsIsRefused) {
  std::vector<std::string> tables;
  {
    auto stmt = Statement::prepare(conn(),
                                   "SELECT name FROM sqlite_schema WHERE type = 'table' AND sql "
                                   "LIKE '%AUTOINCREMENT%' ORDER BY name");
    ASSERT_TRUE(stmt.ok());
    while (stmt->step().value()) tables.push_back(stmt->get_text(0).value());
  }
  ASSERT_EQ(tables.size(), 17u);
  exec("PRAGMA foreign_keys = OFF");
  const std::string last = std::to_string(kMaxStoredId);
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    exec("DELETE FROM sqlite_sequence WHERE name = '" + table + "'");
    exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('" + table + "', " +
         std::to_string(kMaxStoredId - 1) + ")");
    exec(one_new_row(conn(), table));
    EXPECT_EQ(conn().last_insert_rowid(), kMaxStoredId);
    const int64_t rows = count("SELECT count(*) FROM " + table);
    const std::string refusal = "The ids of table \"" + table +
                                "\" are used up: the next one would be 1000000000000001, and ids "
                                "go up to 1000000000000000 only. " +
                                std::string(kBoundReachedWayForward);
    const auto alone = execute_sql(conn(), one_new_row(conn(), table));
    ASSERT_FALSE(alone.ok());
    EXPECT_EQ(alone.error().text, refusal);
    {
      // Inside a transaction: the statement is refused, and so is a commit
      // that goes on regardless.
      auto tx = Transaction::begin(conn());
      ASSERT_TRUE(tx.ok());
      const auto inside = execute_sql(conn(), one_new_row(conn(), table));
      ASSERT_FALSE(inside.ok());
      EXPECT_EQ(inside.error().text, refusal);
      const Status committed = tx->commit();
      ASSERT_FALSE(committed.ok());
      EXPECT_EQ(committed.error().text, refusal);
    }
    EXPECT_EQ(count("SELECT count(*) FROM " + table), rows);
    EXPECT_EQ(query_text(conn(), "SELECT CAST(seq AS TEXT) FROM sqlite_sequence WHERE name = '" +
                                     table + "'"),
              last);
    // The connection goes on: a transaction without such a row commits.
    exec("UPDATE sqlite_sequence SET seq = 0 WHERE name = '" + table + "'");
    exec("DELETE FROM " + table + " WHERE rowid = " + last);
    exec(one_new_row(conn(), table));
  }
  // The highest id counts as the counter does, and an id below the
  // negative end is refused as well.
  exec("UPDATE expense_categories SET id = " + last + " WHERE id = 1");
  exec("UPDATE sqlite_sequence SET seq = 0 WHERE name = 'expense_categories'");
  const auto highest = execute_sql(conn(), "INSERT INTO expense_categories (name) VALUES ('x')");
  ASSERT_FALSE(highest.ok());
  EXPECT_EQ(highest.error().text,
            "The ids of table \"expense_categories\" are used up: the next one would be "
            "1000000000000001, and ids go up to 1000000000000000 only. " +
                std::string(kBoundReachedWayForward));
  EXPECT_FALSE(execute_sql(conn(),
                           "INSERT INTO expense_categories (id, name) VALUES (-1000000000000001, "
                           "'y')")
                   .ok());
  // Tables that are not the shop's (SQLite's own, the derived ones) are
  // not watched.
  exec("CREATE TABLE scratch (x)");
  exec("INSERT INTO scratch (rowid, x) VALUES (9223372036854775807, 1)");
}

}  // namespace
}  // namespace qs::db
