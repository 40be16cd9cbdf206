#include <gtest/gtest.h>

#include "db/schema.h"
#include "support/initialized_database.h"

namespace qs::testing {
namespace {

class OrderColumnsTest : public InitializedDatabaseTest {};

TEST_F(OrderColumnsTest, SurchargeTypeIsKeptOnNewAndUpgradedFiles) {
  EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_info('orders') WHERE name = "
                  "'surcharge_type'"),
            1);
  // A file from before the column (schema step 2) gets it at the next start.
  ASSERT_TRUE(db::execute_sql(conn(), "ALTER TABLE orders DROP COLUMN surcharge_type").ok());
  ASSERT_TRUE(db::execute_sql(conn(), "PRAGMA user_version = 1").ok());
  const Status again = db::init_database(conn());
  ASSERT_TRUE(again.ok()) << again.error().text;
  EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_info('orders') WHERE name = "
                  "'surcharge_type'"),
            1);
  db::add_order_columns(conn());  // a second call changes nothing and does not fail
  EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_info('orders')"), 32);
}

}  // namespace
}  // namespace qs::testing
