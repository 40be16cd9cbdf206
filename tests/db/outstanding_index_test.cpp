#include <gtest/gtest.h>

#include <string>

#include "support/initialized_database.h"

namespace qs::testing {
namespace {

class OutstandingIndexTest : public InitializedDatabaseTest {
 protected:
  // SQLite's plan for `sql`, one step per line.
  std::string plan(const std::string& sql) {
    auto stmt = db::Statement::prepare(conn(), "EXPLAIN QUERY PLAN " + sql);
    EXPECT_TRUE(stmt.ok()) << sql;
    std::string steps;
    while (stmt.ok() && stmt->step().value()) steps += stmt->get_text(3).value() + "\n";
    return steps;
  }
};

// The balance owed per customer, as the balances list and the customer
// screen ask it, is read from the index alone.
TEST_F(OutstandingIndexTest, BalanceOwedReadsOnlyTheIndex) {
  const char* questions[] = {
      "SELECT COALESCE((SELECT SUM(o.grand_total - o.amount_paid) FROM orders o WHERE "
      "o.customer_id = c.id AND o.status != 'CANCELLED'), 0) FROM customers c",
      "SELECT SUM(grand_total - amount_paid) FROM orders WHERE customer_id = ?1 AND status != "
      "'CANCELLED'",
  };
  for (const char* sql : questions) {
    EXPECT_NE(plan(sql).find("USING COVERING INDEX idx_orders_outstanding (customer_id=?)"),
              std::string::npos)
        << sql << "\n"
        << plan(sql);
  }
}

}  // namespace
}  // namespace qs::testing
