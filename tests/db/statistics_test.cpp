#include <gtest/gtest.h>

#include <string>

#include "db/database.h"
#include "support/initialized_database.h"

namespace qs::db {
namespace {

using qs::testing::InitializedDatabaseTest;

class StatisticsTest : public InitializedDatabaseTest {
 protected:
  // The planner's row estimate of the customers, from a sample: near 1501.
  int64_t customers_estimate() { return std::stoll(customers_stat()); }
  std::string customers_stat() {
    return qs::testing::query_text(conn(),
                                   "SELECT stat FROM sqlite_stat1 WHERE tbl = 'customers' AND "
                                   "idx = 'idx_customers_name'")
        .value_or("");
  }
  int64_t stat_tables() {
    return count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'");
  }
};

TEST_F(StatisticsTest, SmallShopGetsNone) {
  EXPECT_EQ(stat_tables(), 0);
  ASSERT_TRUE(refresh_statistics(conn()).ok());
  EXPECT_EQ(stat_tables(), 0);
}

// Statistics are written where missing and where more than twice off a
// growing table's size, and left alone otherwise.
TEST_F(StatisticsTest, RefreshedOnlyWhenStale) {
  exec(
      "INSERT INTO customers (customer_code, name, mobile, created_at, updated_at) WITH RECURSIVE "
      "n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1500) SELECT 'C-' || x, 'Name ' "
      "|| x, '05' || x, 't', 't' FROM n");
  ASSERT_TRUE(refresh_statistics(conn()).ok());
  EXPECT_NEAR(customers_estimate(), 1501, 100);

  const struct {
    int64_t stored;
    bool refreshed;
  } cases[] = {
      {1600, false},  // close enough: kept
      {760, false},   // just within twice
      {700, true},    // more than twice off
      {4000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    exec("UPDATE sqlite_stat1 SET stat = '" + std::to_string(c.stored) +
         " 1' WHERE tbl = 'customers'");
    ASSERT_TRUE(refresh_statistics(conn()).ok());
    if (c.refreshed) {
      EXPECT_NEAR(customers_estimate(), 1501, 100);
    } else {
      EXPECT_EQ(customers_estimate(), c.stored);
    }
  }
}

}  // namespace
}  // namespace qs::db
