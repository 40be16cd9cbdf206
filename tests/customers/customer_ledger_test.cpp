// get_customer_details: totals, ledger order and running balance.
#include "orders/orders_fixture.h"

namespace qs::testing {
namespace {

// Builds one customer's history and checks the totals and ledger that get_customer_details derives
// from it. Orders and payments go through the real commands and are then back-dated by SQL, so the
// order of calls and the order of dates can differ on purpose. lines() flattens the ledger to
// text, which lets one comparison cover order, amounts and running balance together.
class CustomerLedgerTest : public OrdersTest {
 protected:
  // The base SetUp runs first, before the setting and the customer are written. With tax off, an
  // order's total equals the line amount a test passes in.
  void SetUp() override {
    OrdersTest::SetUp();
    set_setting("tax_enabled", "false");
    customer_ = add_customer("Amal", "+971");
  }
  // Inserted directly so that the test can pick the date. A positive amount shows up as a debit
  // and a negative one as a credit: -2000 gives debit 0, credit 2000.
  void opening(int64_t amount, const std::string& date) {
    sql("INSERT INTO customer_account_transactions (customer_id, transaction_type, amount, notes, "
        "transaction_date, created_at) VALUES (" +
        std::to_string(customer_) + ", 'OPENING_BALANCE', " + std::to_string(amount) +
        ", 'Migrated opening balance', '" + date + "', 't')");
  }
  int64_t order(int64_t total, const std::string& date) {
    const int64_t id = create(order_input(customer_, Json::array({line(1, total)})))["order_id"];
    sql("UPDATE orders SET order_date = '" + date + "' WHERE id = " + std::to_string(id));
    return id;
  }
  void pay(int64_t order_id, int64_t amount, const std::string& date) {
    call("record_payment", {{"input",
                             {{"order_id", order_id},
                              {"amount_cents", amount},
                              {"payment_method", "CASH"},
                              {"recorded_by", 1}}}});
    // The highest id is the payment just recorded, so this must directly follow the command.
    sql("UPDATE payments SET payment_date = '" + date +
        "' WHERE id = (SELECT MAX(id) FROM "
        "payments)");
  }
  // "type debit credit balance date" per line.
  std::string lines(const Json& details) {
    std::string out;
    for (const Json& l : details["ledger"]) {
      out += l["transaction_type"].get<std::string>() + " " + l["description"].get<std::string>() +
             " " + std::to_string(l["debit_cents"].get<int64_t>()) + " " +
             std::to_string(l["credit_cents"].get<int64_t>()) + " " +
             std::to_string(l["running_balance_cents"].get<int64_t>()) + " " +
             l["transaction_date"].get<std::string>() + "\n";
    }
    return out;
  }
  int64_t customer_ = 0;
};

TEST_F(CustomerLedgerTest, EmptyHistory) {
  Json d = call("get_customer_details", {{"customerId", customer_}});
  EXPECT_EQ(d["customer"]["name"], "Amal");
  EXPECT_TRUE(d["ledger"].empty());
  EXPECT_EQ(d["total_orders"], 0);
  EXPECT_EQ(d["total_paid_cents"], 0);
  EXPECT_EQ(refuse("get_customer_details", {{"customerId", 999}}), "Query returned no rows");
  // The page door does not accept the network's spelling of the key.
  EXPECT_EQ(refuse("get_customer_details", {{"customer_id", customer_}}),
            "invalid args `customerId` for command `get_customer_details`: command "
            "get_customer_details missing required key customerId");
}

TEST_F(CustomerLedgerTest, OpeningFirstThenOrdersAndPaymentsByDate) {
  opening(10000, "2024-03-01");
  opening(-2000, "2024-01-01");
  const int64_t first = order(5000, "2024-02-01");
  pay(first, 3000, "2024-02-01");
  // Created after the payment of the same date, yet listed before it: within a day, orders precede
  // payments.
  const int64_t second = order(700, "2024-02-01");
  const int64_t cancelled = order(400, "2024-01-15");
  pay(cancelled, 400, "2024-01-15");
  call("cancel_order", {{"orderId", cancelled}, {"userId", 1}, {"reason", "x"}});
  // Voided just below, so this 100 appears neither in the ledger nor in the paid total.
  pay(second, 100, "2024-01-20");
  call("void_payment", {{"paymentId", std::stoll(scalar("SELECT MAX(id) FROM payments"))},
                        {"voidedBy", 1},
                        {"voidReason", "x"}});
  // Dated a day before its own order, so the credit comes first and the balance drops to 7400
  // before the order adds 700.
  pay(second, 200, "2024-01-31");

  const std::string n1 =
      scalar("SELECT order_number FROM orders WHERE id = " + std::to_string(first));
  const std::string n2 =
      scalar("SELECT order_number FROM orders WHERE id = " + std::to_string(second));
  Json d = call("get_customer_details", {{"customerId", customer_}});
  // The payment of the order cancelled later still counts as a credit.
  // Opening balances come first whatever their dates.
  EXPECT_EQ(lines(d),
            "OPENING_BALANCE Migrated opening balance 0 2000 -2000 2024-01-01\n"
            "OPENING_BALANCE Migrated opening balance 10000 0 8000 2024-03-01\n"
            "PAYMENT Payment (CASH) 0 400 7600 2024-01-15\n"
            "PAYMENT Payment (CASH) 0 200 7400 2024-01-31\n"
            "ORDER Order " +
                n1 +
                " 5000 0 12400 2024-02-01\n"
                "ORDER Order " +
                n2 +
                " 700 0 13100 2024-02-01\n"
                "PAYMENT Payment (CASH) 0 3000 10100 2024-02-01\n");
  // The cancelled order is not counted, and it has no ORDER line either.
  EXPECT_EQ(d["total_orders"], 2);
  // 3000 + 400 + 200: the cancelled order's payment is included, the voided 100 is not.
  EXPECT_EQ(d["total_paid_cents"], 3600);
  // This is 10500, while the ledger ends at 10100. The 400 between them is the cancelled order's
  // payment, which the ledger credits but the outstanding balance leaves out.
  EXPECT_EQ(d["customer"]["outstanding_balance_cents"], 8000 + 5000 - 3000 + 700 - 200);

  Json net_d = net_ok("get_customer_details", {{"customer_id", customer_}});
  EXPECT_EQ(net_d["ledger"], in_network_order(d["ledger"]));
  EXPECT_EQ(net("get_customer_details", Json::object()).body, "missing field `customer_id`");
}

}  // namespace
}  // namespace qs::testing
