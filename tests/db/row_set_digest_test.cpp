#include "db/row_set_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "db/derived_tables.h"
#include "db/order_search_index.h"
#include "support/initialized_database.h"

namespace qs::db {
namespace {

class RowSetDigestTest : public qs::testing::InitializedDatabaseTest {};

// Sets are equal or not whatever order their rows come in; rows that
// exchanged their a, keeping every column's values, are told apart.
TEST_F(RowSetDigestTest, TellsEqualSetsFromDifferentOnesInAnyOrder) {
  auto digest = RowSetDigest::on(conn());
  ASSERT_TRUE(digest.ok()) << digest.error().text;
  const std::string base = "VALUES ('abc', 1), ('bcd', 1), ('cde', 2), (x'616263', 3), (4, 4)";
  const std::string same = digest->of(base).value();
  struct Case {
    const char* name;
    std::string rows;
    bool equal;
  } cases[] = {
      {"reordered", "VALUES (4, 4), ('cde', 2), (x'616263', 3), ('bcd', 1), ('abc', 1)", true},
      {"repeated within its b",
       "VALUES ('abc', 1), ('bcd', 1), ('abc', 1), ('cde', 2), (x'616263', 3), (4, 4)", true},
      {"two rows' a exchanged", "VALUES ('abc', 1), ('cde', 1), ('bcd', 2), (x'616263', 3), (4, 4)",
       false},
      {"text for a blob", "VALUES ('abc', 1), ('bcd', 1), ('cde', 2), ('abc', 3), (4, 4)", false},
      {"text for a number", "VALUES ('abc', 1), ('bcd', 1), ('cde', 2), (x'616263', 3), ('4', 4)",
       false},
      {"a row fewer", "VALUES ('abc', 1), ('bcd', 1), ('cde', 2), (x'616263', 3)", false},
      {"a row more", base + ", ('def', 5)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digest->of(c.rows).value() == same, c.equal) << c.name;
  }
  // A new key: the same sets still agree, with a digest of their own.
  auto other = RowSetDigest::on(conn());
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other->of(base).value(), other->of(cases[0].rows).value());
  EXPECT_NE(other->of(base).value(), same);
}

// Rows of any width are told apart by any value of theirs, in any order,
// and a row repeated is another row.
TEST_F(RowSetDigestTest, TellsEqualMultisetsOfWideRowsFromDifferentOnes) {
  auto digest = RowSetDigest::on(conn());
  ASSERT_TRUE(digest.ok()) << digest.error().text;
  const std::string base = "VALUES ('a', 1, 2.5, NULL), ('b', 1, 2.5, x'00'), ('c', 2, 0, 'z')";
  const std::string same = digest->of_rows(base, 4).value();
  struct Case {
    const char* name;
    std::string rows;
    bool equal;
  } cases[] = {
      {"reordered", "VALUES ('c', 2, 0, 'z'), ('a', 1, 2.5, NULL), ('b', 1, 2.5, x'00')", true},
      {"a row repeated", base + ", ('a', 1, 2.5, NULL)", false},
      {"a last value changed", "VALUES ('a', 1, 2.5, NULL), ('b', 1, 2.5, x'01'), ('c', 2, 0, 'z')",
       false},
      {"an integer for a real",
       "VALUES ('a', 1, 2.5, NULL), ('b', 1, 2.5, x'00'), ('c', 2, 0.0, "
       "'z')",
       false},
      {"values moved between rows",
       "VALUES ('a', 2, 2.5, NULL), ('b', 1, 2.5, x'00'), ('c', 1, 0, 'z')", false},
      {"a row fewer", "VALUES ('a', 1, 2.5, NULL), ('b', 1, 2.5, x'00')", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digest->of_rows(c.rows, 4).value() == same, c.equal) << c.name;
  }
}

// A trigram table is told equal to its fill only when it holds exactly its
// rows: a changed trigram or a moved row is found, so kept rows are never
// another file's.
TEST_F(RowSetDigestTest, SearchIndexEqualsItsFillOnlyWhenItHoldsExactlyItsRows) {
  exec(
      "INSERT INTO customers (customer_code, name, mobile, created_at, updated_at) VALUES "
      "('C-1', 'Marina Marina', 'm-1', 't', 't'), ('C-2', 'Al Tower', 'm-2', 't', 't'), ('C-3', "
      "'Zo', 'm-3', 't', 't')");
  const SearchedText names = SearchedText::kCustomerNames;
  EXPECT_TRUE(search_index_equals_fill(conn(), names).value());
  struct Case {
    const char* name;
    std::string change;
  } cases[] = {
      {"emptied", "DELETE FROM customer_name_trigrams"},
      {"trigram changed",
       "UPDATE customer_name_trigrams SET trigram = 'zzz' WHERE trigram = 'ari'"},
      {"row moved to another customer",
       "UPDATE customer_name_trigrams SET customer_id = (SELECT id FROM customers WHERE "
       "customer_code = 'C-2') WHERE trigram = 'mar'"},
      {"row added", "INSERT INTO customer_name_trigrams VALUES ('qqq', 1)"},
  };
  for (const Case& c : cases) {
    exec(c.change);
    EXPECT_FALSE(search_index_equals_fill(conn(), names).value()) << c.name;
    std::vector<std::string> kept;
    for (const std::string& table : derived_table_names()) {
      if (derived_table_equals_fill(conn(), table).value()) kept.push_back(table);
    }
    ASSERT_TRUE(rebuild_derived_tables(conn(), kept).ok()) << c.name;
    EXPECT_EQ(search_index_differences(conn(), names).value(), 0) << c.name;
    EXPECT_TRUE(search_index_equals_fill(conn(), names).value()) << c.name;
  }
}

}  // namespace
}  // namespace qs::db
