/*
 * Tests the customer queries directly on a connection, without going through a command. The
 * fixture's helpers insert rows by SQL, which allows combinations such as an amount paid with no
 * payment behind it, and they find customers by name, so names must be unique within a test. One
 * test covers filters, paging and balance arithmetic; the other pushes a balance past 64 bits and
 * expects the same refusal from three separate readers.
 */
#include "customers/customer.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/money.h"
#include "customers/customer_ledger.h"
#include "orders/balances.h"
#include "support/initialized_database.h"

namespace qs::testing {
namespace {

class QueryCustomersTest : public InitializedDatabaseTest {
 protected:
  // A failed ASSERT in this and the other void helpers leaves only the helper; the test itself
  // runs on.
  void add(const std::string& code, const std::string& name, const std::string& mobile,
           int active = 1) {
    ASSERT_TRUE(db::execute(conn(),
                            "INSERT INTO customers (customer_code, name, mobile, is_active, "
                            "created_at, updated_at) VALUES (?, ?, ?, ?, 't', 't')",
                            code, name, mobile, active)
                    .ok());
  }
  // The result is dereferenced unchecked, so the customer must have been added before.
  int64_t id_of(const std::string& name) {
    return *db::query_int(conn(), "SELECT id FROM customers WHERE name = ?", name);
  }
  void opening(const std::string& name, int64_t amount) {
    ASSERT_TRUE(db::execute(conn(),
                            "INSERT INTO customer_account_transactions (customer_id, "
                            "transaction_type, amount, transaction_date, created_at) VALUES (?, "
                            "'OPENING_BALANCE', ?, 'd', 't')",
                            id_of(name), amount)
                    .ok());
  }
  void order(const std::string& name, int64_t total, int64_t paid, const std::string& status) {
    // Static, so order numbers stay distinct across all calls in the process, not just within one
    // test.
    static int number = 0;
    ASSERT_TRUE(db::execute(conn(),
                            "INSERT INTO orders (order_number, customer_id, order_date, "
                            "order_timestamp, subtotal, grand_total, amount_paid, status, "
                            "created_by, created_at, updated_at) VALUES (?, ?, 'd', 't', ?, ?, ?, "
                            "?, 1, 't', 't')",
                            "N" + std::to_string(++number), id_of(name), total, total, paid, status)
                    .ok());
  }
  std::string names(customers::CustomerQuery query) {
    auto list = customers::query_customers(conn(), query);
    EXPECT_TRUE(list.ok()) << list.error().text;
    std::string out;
    for (const auto& c : *list) out += c.name + " ";
    return out;
  }
};

TEST_F(QueryCustomersTest, FiltersBalancesAndPaging) {
  add("CUST-000001", "amal", "0501111111");
  add("CUST-000002", "Bilal", "0552222222", 0);
  add("CUST-000003", "Carla", "0503333333");
  add("CUST-000004", "Dev", "0504444444");
  opening("amal", 25000);
  opening("Carla", -500);
  order("Carla", 1000, 700, "RECEIVED");
  order("Dev", 900, 0, "CANCELLED");
  // Dev is left with a cancelled order, which counts for nothing, and a credit of 1.
  opening("Dev", -1);

  // Names sort in byte order; the walk-in customer is never listed.
  EXPECT_EQ(names({}), "Bilal Carla Dev amal ");
  EXPECT_EQ(names({.active_only = true}), "Carla Dev amal ");
  // An empty search text means no filter.
  EXPECT_EQ(names({.search = ""}), "Bilal Carla Dev amal ");
  EXPECT_EQ(names({.search = "cust-00"}), "Bilal Carla Dev amal ");
  // The search also matches inside the mobile number, not just at its start.
  EXPECT_EQ(names({.search = "3333"}), "Carla ");
  EXPECT_EQ(names({.search = "AMAL"}), "amal ");
  // The filter does not go by the sign of the net balance: Carla is listed at -200 because 300 of
  // her order is unpaid, and amal for a positive opening balance. Dev has neither, so the -1 alone
  // does not list him.
  EXPECT_EQ(names({.has_outstanding = true}), "Carla amal ");
  EXPECT_EQ(names({.limit = 2, .offset = 1}), "Carla Dev ");

  auto list = customers::query_customers(conn(), {.search = "Carla"});
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].opening_balance_cents, -500);
  // The opening -500 plus the order's 1000 less the 700 paid.
  EXPECT_EQ((*list)[0].outstanding_balance_cents, -200);
  // Pins the key order and that unset fields are written as null and not left out.
  EXPECT_EQ(to_json_text((*list)[0]),
            R"({"id":)" + std::to_string(id_of("Carla")) +
                R"(,"customer_code":"CUST-000003","name":"Carla",)"
                R"("mobile":"0503333333","alternate_mobile":null,"email":null,)"
                R"("address":null,"area":null,"customer_type":"Regular","notes":null,)"
                R"("is_system":false,"is_active":true,"opening_balance_cents":-500,)"
                R"("outstanding_balance_cents":-200,"created_at":"t"})");
}

// A balance whose parts add past 64 bits is refused with the shared text
// wherever it is summed, never wrapped into a small or negative figure.
TEST_F(QueryCustomersTest, BalancesTooLargeToAddAreRefused) {
  add("CUST-000001", "Huge", "0501111111");
  // As a file another hand wrote, without the trigger that holds the
  // table's sum at a write.
  ASSERT_TRUE(db::execute_sql(
                  conn(), "DROP TRIGGER figures_magnitudes_customer_account_transactions_insert")
                  .ok());
  // This fits in 64 bits on its own. Only adding the order's 1000 passes the maximum, by 990, so
  // the refusal must come from the sum and not from a stored value.
  opening("Huge", std::numeric_limits<int64_t>::max() - 10);
  order("Huge", 1000, 0, "RECEIVED");
  const std::string refusal = kAmountsTooLargeText;
  auto list = customers::query_customers(conn(), {});
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error().text, refusal);
  // The same total is reached here for a single customer, through the ledger's query.
  auto details = customers::get_customer_details(conn(), id_of("Huge"));
  ASSERT_FALSE(details.ok());
  EXPECT_EQ(details.error().text, refusal);
  // The callback accepts every row it is given, so a failure can come only from the summing
  // itself.
  const Status owing =
      orders::for_each_outstanding(conn(), [](const auto&) { return Status::Ok(); });
  ASSERT_FALSE(owing.ok());
  EXPECT_EQ(owing.error().text, refusal);
}

}  // namespace
}  // namespace qs::testing
