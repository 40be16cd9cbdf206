/*
 * Sends create_order and get_pos_init_data and checks the reply together with the rows written or
 * left unwritten. A test builds its input with order_input and line, changes single JSON fields,
 * sends it by the page's path (invoke, call, create, refuse) or the network door (net, net_ok),
 * then reads the tables back as text with scalar and count. Literal ids such as 1 or ORD-000001
 * hold only while a test starts without orders and creates them in the written order. Amounts are
 * whole cents and rates are basis points, so 500 is 5 %.
 */
#include <thread>

#include "orders_fixture.h"

namespace qs::testing {
namespace {

class OrderCreateTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // PosInitData counts on this being the only customer of the database besides the walk-in until
    // it adds its own.
    customer_ = add_customer("Amal", "0501234567");
  }
  int64_t customer_ = 0;
};

// The figures build on one another. 2 x 3000 + 4000 = 10000; EXPRESS adds 50 %, 5000; the 10 %
// discount is taken from 15000 and gives 1500. Tax is charged on the delivery too: 13500 + 500 =
// 14000, of which 5 % is 700. The total is 14700.
TEST_F(OrderCreateTest, WorkedExampleIsStoredWithEveryRow) {
  Json input = order_input(customer_, Json::array({line(2, 3000), line(1, 4000, "Coat")}));
  input["priority"] = "EXPRESS";
  input["discount_type"] = "PERCENT";
  input["discount_value"] = 1000;
  input["delivery_charge_cents"] = 500;
  input["order_notes"] = "fold";

  auto reply = invoke("create_order", {{"input", input}, {"clientPreviewCents", 14700}});
  ASSERT_TRUE(reply.ok()) << reply.body;
  // Compared as text, so the order of the keys is part of what is checked; the network door
  // answers the same fields in another order.
  EXPECT_EQ(reply.body,
            R"({"order_id":1,"order_number":"ORD-000001","grand_total_cents":14700,)"
            R"("payment_status":"UNPAID","preview_matched":true,"client_preview_cents":14700})");

  // The rates are stored beside the amounts they gave, which lets a later edit of the items
  // recompute without the settings. One NULL column would turn the whole text NULL, since || in
  // SQLite passes NULL on.
  EXPECT_EQ(
      scalar("SELECT subtotal || ',' || priority_surcharge_pct || ',' || "
             "priority_surcharge_amount || ',' || discount_type || ',' || discount_amount "
             "|| ',' || tax_enabled || ',' || tax_rate || ',' || tax_amount || ',' || "
             "delivery_charge || ',' || grand_total || ',' || status || ',' || "
             "payment_status || ',' || order_date || ',' || surcharge_type FROM orders"),
      "10000,5000,5000,PERCENT,1500,1,500,700,500,14700,RECEIVED,UNPAID," + today() + ",PERCENT");
  EXPECT_EQ(scalar("SELECT group_concat(item_name || 'x' || quantity || '=' || line_total, ';') "
                   "FROM (SELECT * FROM order_items ORDER BY id)"),
            "Shirtx2=6000;Coatx1=4000");
  // A new order has no previous status, so without COALESCE the NULL would swallow the rest of the
  // text.
  EXPECT_EQ(scalar("SELECT COALESCE(previous_status, 'NULL') || '>' || new_status || ':' || notes "
                   "FROM order_status_history"),
            "NULL>RECEIVED:Order created");
  EXPECT_EQ(scalar("SELECT action || ' ' || entity_type || ' ' || entity_id || ' ' || details "
                   "FROM audit_logs WHERE action = 'ORDER_CREATED'"),
            R"(ORDER_CREATED ORDER 1 {"order_number":"ORD-000001","grand_total":14700,"items":2})");
  // Neither a payment nor a pickup or delivery was asked for, so creation must not leave
  // placeholder rows for them.
  EXPECT_EQ(count("payments"), 0);
  EXPECT_EQ(count("pickup_delivery"), 0);
}

TEST_F(OrderCreateTest, FirstPaymentSetsPaymentStatus) {
  // Tax off and no delivery: the grand total is the subtotal, 5000.
  set_setting("tax_enabled", "false");
  struct Case {
    int64_t amount;
    const char* status;
  };
  // Paying the exact total settles the order, one cent less leaves it partly paid. With no payment
  // at all it is UNPAID, as the worked example shows.
  for (const Case c : {Case{5000, "PAID"}, Case{4999, "PARTIALLY_PAID"}}) {
    Json input = order_input(customer_, Json::array({line(1, 5000)}));
    input["payment"] = {{"amount_cents", c.amount}, {"payment_method", "CASH"}};
    Json created = create(input);
    EXPECT_EQ(created["payment_status"], c.status);
    EXPECT_EQ(scalar("SELECT amount_paid || payment_status FROM orders WHERE id = " +
                     created["order_id"].dump()),
              std::to_string(c.amount) + c.status);
  }
  EXPECT_EQ(scalar("SELECT group_concat(amount || payment_method || payment_date) FROM payments"),
            "5000CASH" + today() + ",4999CASH" + today());
}

// The refusals run one after another on the same database and the tables are counted only at the
// end, so a row or an order number leaked by a single one of them fails the test.
TEST_F(OrderCreateTest, RefusalsWriteNothingAndKeepTheNumber) {
  set_setting("tax_enabled", "false");
  Json empty = order_input(customer_, Json::array());
  EXPECT_EQ(refuse("create_order", {{"input", empty}}), "Query is not read-only");

  // Both amounts lie just outside what a first payment may be: nothing at all, and one cent over
  // the total of 5000.
  for (int64_t amount : {0, 5001}) {
    Json input = order_input(customer_, Json::array({line(1, 5000)}));
    input["payment"] = {{"amount_cents", amount}, {"payment_method", "CASH"}};
    EXPECT_EQ(refuse("create_order", {{"input", input}}), "Query is not read-only");
  }

  // A write that fails inside the transaction rolls every row back.
  Json bad_service = order_input(customer_, Json::array({line(1, 5000)}));
  // The foreign key catches the unknown service while rows are being written. Delivery and a
  // payment are asked for as well, so that their tables would show anything left behind.
  bad_service["items"][0]["service_id"] = 999;
  bad_service["delivery_required"] = true;
  bad_service["payment"] = {{"amount_cents", 100}, {"payment_method", "CASH"}};
  EXPECT_EQ(refuse("create_order", {{"input", bad_service}}), "FOREIGN KEY constraint failed");
  // The first line is valid and the second is not, so the rollback has to take back a good line
  // along with the bad one.
  Json bad_quantity = order_input(customer_, Json::array({line(1, 5000), line(0, 100)}));
  EXPECT_EQ(refuse("create_order", {{"input", bad_quantity}}),
            "CHECK constraint failed: quantity > 0");

  // No figure of an order may be negative: it could never be paid.
  Json negative_price = order_input(customer_, Json::array({line(1, -500)}));
  EXPECT_EQ(refuse("create_order", {{"input", negative_price}}), "Unit price cannot be negative");
  Json negative_delivery = order_input(customer_, Json::array({line(1, 5000)}));
  negative_delivery["delivery_charge_cents"] = -1;
  EXPECT_EQ(refuse("create_order", {{"input", negative_delivery}}),
            "Delivery charge cannot be negative");
  Json negative_discount = order_input(customer_, Json::array({line(1, 5000)}));
  negative_discount["discount_value"] = -100;
  EXPECT_EQ(refuse("create_order", {{"input", negative_discount}}), "Discount cannot be negative");

  // Figures beyond 64 bits are refused before anything is written.
  Json huge = order_input(customer_, Json::array({line(4, INT64_MAX / 2)}));
  // The refusal names the unit price, INT64_MAX / 2, and its bound. It does not speak of the
  // total, although four times that price would not fit in 64 bits either.
  EXPECT_EQ(refuse("create_order", {{"input", huge}}),
            "This value cannot be stored: table \"order_items\", column \"unit_price\": "
            "4611686018427387903 is beyond the bound of -1000000000000 to 1000000000000");

  for (const char* table :
       {"orders", "order_items", "order_status_history", "payments", "pickup_delivery"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE action = 'ORDER_CREATED'"), "0");
  // The number is given back with the failed order: the sequence still stands at 0, so the next
  // accepted order is the first and the series has no gap.
  EXPECT_EQ(scalar("SELECT current_value FROM number_sequences WHERE sequence_key = 'ORDER'"), "0");
  EXPECT_EQ(create(order_input(customer_, Json::array({line(1, 5000)})))["order_number"],
            "ORD-000001");
}

// The settings hold 5000 for EXPRESS and 10000 for URGENT. Read as PERCENT, URGENT adds 100 %, so
// 10000 becomes 20000.
TEST_F(OrderCreateTest, PrioritySurchargeFollowsTheSettings) {
  set_setting("tax_enabled", "false");
  Json urgent = order_input(customer_, Json::array({line(1, 10000)}));
  urgent["priority"] = "URGENT";
  EXPECT_EQ(create(urgent)["grand_total_cents"], 20000);
  // The priority is matched by exact case: "urgent" is stored as it was sent but adds no
  // surcharge.
  Json lower = order_input(customer_, Json::array({line(1, 10000)}));
  lower["priority"] = "urgent";
  EXPECT_EQ(create(lower)["grand_total_cents"], 10000);
  EXPECT_EQ(scalar("SELECT priority FROM orders WHERE id = 2"), "urgent");

  // Under FIXED the same 5000 is read as cents and no longer as 50 %: 3 x 333 = 999, plus 5000.
  // The stored priority_surcharge_pct then holds cents as well, and only surcharge_type tells how
  // to read it.
  set_setting("surcharge_type", "FIXED");
  Json express = order_input(customer_, Json::array({line(3, 333)}));
  express["priority"] = "EXPRESS";
  EXPECT_EQ(create(express)["grand_total_cents"], 999 + 5000);
  EXPECT_EQ(scalar("SELECT priority_surcharge_pct || surcharge_type FROM orders WHERE id = 3"),
            "5000FIXED");
}

// Without tax the order comes to 10500. The default rate of 500 adds 525 and gives 11025; "+1000"
// is accepted with its sign, adds 1050 and gives 11550. "TRUE" and "1" do not count as "true", so
// they switch the tax off.
TEST_F(OrderCreateTest, SettingsAreReadStrictly) {
  struct Case {
    const char* key;
    const char* value;
    int64_t grand_total;  // of one 10000 line with 500 delivery
  };
  // A rate out of its range (below 0 %, above 100 %) is read as the default,
  // as an unreadable one is: no order carries a negative tax.
  for (const Case c : {Case{"tax_rate", "5.5", 11025}, Case{"tax_rate", "abc", 11025},
                       Case{"tax_rate", "-100", 11025}, Case{"tax_rate", "10001", 11025},
                       Case{"tax_rate", "+1000", 11550}, Case{"tax_enabled", "TRUE", 10500},
                       Case{"tax_enabled", "1", 10500}}) {
    // Both settings are put back before the one under test is written, so that no case inherits a
    // value from the case before it.
    set_setting("tax_enabled", "true");
    set_setting("tax_rate", "500");
    set_setting(c.key, c.value);
    Json input = order_input(customer_, Json::array({line(1, 10000)}));
    input["delivery_charge_cents"] = 500;
    EXPECT_EQ(create(input)["grand_total_cents"], c.grand_total) << c.key << "=" << c.value;
  }
}

// A pickup is recorded as already COMPLETED on the day of the order, a delivery as SCHEDULED.
// Without an expected date the delivery falls two days later, 2026-03-03; the second order names
// 2026-03-09 and gets it. The literal dates rely on the fixture's day being 2026-03-01.
TEST_F(OrderCreateTest, PickupAndDeliveryTasksGoWithTheOrder) {
  Json input = order_input(customer_, Json::array({line(1, 1000)}));
  input["pickup_required"] = true;
  input["delivery_required"] = true;
  create(input);
  input["expected_delivery_date"] = "2026-03-09";
  create(input);
  EXPECT_EQ(scalar("SELECT group_concat(type || ' ' || scheduled_date || ' ' || status || ' ' || "
                   "COALESCE(time_slot_id, 'none'), '; ') FROM (SELECT * FROM pickup_delivery "
                   "ORDER BY id)"),
            "PICKUP 2026-03-01 COMPLETED none; DELIVERY 2026-03-03 SCHEDULED none; "
            "PICKUP 2026-03-01 COMPLETED none; DELIVERY 2026-03-09 SCHEDULED none");
}

// The computed total decides: 1000 plus 5 % tax is 1050, the preview says 1, and the order is
// stored all the same.
TEST_F(OrderCreateTest, PreviewMismatchIsReportedNotRefused) {
  Json input = order_input(customer_, Json::array({line(1, 1000)}));
  Json created = call("create_order", {{"input", input}, {"clientPreviewCents", 1}});
  EXPECT_EQ(created["preview_matched"], false);
  EXPECT_EQ(created["client_preview_cents"], 1);
  // Only the camelCase key is read on the page's path.
  created = call("create_order", {{"input", input}, {"client_preview_cents", 1}});
  // A preview that was not sent counts as matched; the null in client_preview_cents is what tells
  // this from a real match.
  EXPECT_EQ(created["preview_matched"], true);
  EXPECT_TRUE(created["client_preview_cents"].is_null());
  EXPECT_EQ(count("orders"), 2);
}

// This door reads the preview from the snake_case key, which the page's path ignores. 1050 is 1000
// plus 5 % tax, so the preview matches.
TEST_F(OrderCreateTest, NetworkDoorAnswersWithSortedKeys) {
  Json input = order_input(customer_, Json::array({line(1, 1000)}));
  auto reply = net("create_order", {{"input", input}, {"client_preview_cents", 1050}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.body,
            R"({"client_preview_cents":1050,"grand_total_cents":1050,"order_id":1,)"
            R"("order_number":"ORD-000001","payment_status":"UNPAID","preview_matched":true})");
  EXPECT_EQ(net("create_order", {{"input", Json::object()}}).body, "missing field `customer_id`");
}

// Four threads create five orders each. Twenty distinct numbers with ORD-000020 as the highest
// leave room for neither a duplicate nor a gap. MAX compares text here, which agrees with the
// numeric order because the numbers are padded with zeros.
TEST_F(OrderCreateTest, ConcurrentOrdersGetConsecutiveNumbers) {
  Json input = order_input(customer_, Json::array({line(1, 1000)}));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The lambda captures by reference, so the input and the fixture must outlive the threads; the
    // joins below ensure that, and also that the last order is in before the count.
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        auto reply = invoke("create_order", {{"input", input}});
        EXPECT_TRUE(reply.ok()) << reply.body;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT order_number) || ' ' || MAX(order_number) FROM orders"),
            "20 ORD-000020");
}

TEST_F(OrderCreateTest, PosInitData) {
  add_customer("Zed", "0509");
  sql("UPDATE customers SET is_active = 0 WHERE name = 'Zed'");
  // An unreadable rate is reported as the default of 500, the same fallback that order creation
  // uses, so the page and the stored order agree.
  set_setting("tax_rate", "oops");
  set_setting("currency_symbol", "USD");
  Json data = call("get_pos_init_data");
  EXPECT_EQ(data["settings"],
            Json::parse(R"({"tax_enabled":true,"tax_rate_basis_points":500,)"
                        R"("surcharge_type":"PERCENT","express_surcharge_basis_points":5000,)"
                        R"("urgent_surcharge_basis_points":10000,)"
                        R"("default_delivery_charge_cents":500,"currency_symbol":"USD"})"));
  ASSERT_EQ(data["customers"].size(), 1u);  // no walk-in, no inactive customer
  EXPECT_EQ(data["customers"][0]["name"], "Amal");
  EXPECT_EQ(data["walkin_customer_id"],
            std::stoll(scalar("SELECT id FROM customers WHERE is_system = 1")));
  EXPECT_EQ(data["time_slots"].size(), 4u);
  EXPECT_EQ(data["items"].size(), std::stoull(scalar("SELECT COUNT(*) FROM items")));

  // With no active slot the list is empty and not an error, and with no system customer the
  // walk-in id falls back to 1. This call goes by the network door with null for its arguments,
  // which this command accepts.
  sql("UPDATE time_slots SET is_active = 0");
  sql("UPDATE customers SET is_system = 0");
  data = net_ok("get_pos_init_data", nullptr);
  EXPECT_TRUE(data["time_slots"].empty());
  EXPECT_EQ(data["walkin_customer_id"], 1);
}

}  // namespace
}  // namespace qs::testing
