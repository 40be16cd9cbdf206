/*
 * Edits the lines of stored orders with update_order_items and checks that the figures, the
 * payment status and the audit log follow. A test creates an order, changes settings or columns
 * where it needs to, edits by the page's path or the network door and compares the text that money
 * returns. An edit replaces the whole set of lines and recomputes from the terms stored on the
 * order, not from the current settings. The amount paid stays as it is and is only weighed against
 * the new total.
 */
#include "orders_fixture.h"

namespace qs::testing {
namespace {

class OrderItemsTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    customer_ = add_customer("Amal", "0501234567");
  }
  Json edit(int64_t order, const Json& items) {
    return call("update_order_items", {{"orderId", order}, {"userId", 1}, {"items", items}});
  }
  // The text reads, in order: subtotal, surcharge, discount, tax, grand total, amount paid,
  // payment status. A NULL in one of the columns would turn the whole text NULL.
  std::string money(int64_t order) {
    return scalar(
        "SELECT subtotal || ' ' || priority_surcharge_amount || ' ' || discount_amount "
        "|| ' ' || tax_amount || ' ' || grand_total || ' ' || amount_paid || ' ' || "
        "payment_status FROM orders WHERE id = " +
        std::to_string(order));
  }
  int64_t customer_ = 0;
};

TEST_F(OrderItemsTest, RecomputesWithTheOrdersOwnTerms) {
  Json input = order_input(customer_, Json::array({line(2, 3000), line(1, 4000)}));
  input["priority"] = "EXPRESS";
  input["discount_type"] = "PERCENT";
  input["discount_value"] = 1000;
  input["delivery_charge_cents"] = 500;
  const int64_t order = create(input)["order_id"];
  // Settings changed later do not touch the order.
  set_setting("tax_rate", "0");
  set_setting("express_surcharge_pct", "1");

  // Unchanged lines must give the old figures back; had the edit read the settings, the tax would
  // now be 0.
  edit(order, input["items"]);
  EXPECT_EQ(money(order), "10000 5000 1500 700 14700 0 UNPAID");
  // 5000 + 2500 surcharge - 750 discount + 500 delivery = 7250. Tax of 5 % on that is 362.5, kept
  // as 362, so the total is 7612.
  edit(order, Json::array({line(1, 5000)}));
  EXPECT_EQ(money(order), "5000 2500 750 362 7612 0 UNPAID");
  EXPECT_EQ(scalar("SELECT group_concat(quantity || 'x' || unit_price || '=' || line_total) FROM "
                   "order_items"),
            "1x5000=5000");
  EXPECT_EQ(
      scalar("SELECT details FROM audit_logs WHERE action = 'ORDER_UPDATED' ORDER BY id "
             "DESC LIMIT 1"),
      R"({"order_id":)" + std::to_string(order) + R"(,"new_grand_total":7612,"item_count":1})");
  // The one row is from creation: an edit of the lines goes to the audit log and not to the status
  // history.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_status_history"), "1");
}

TEST_F(OrderItemsTest, FixedSurchargeStaysFixedAndUnknownTypeIsARate) {
  set_setting("tax_enabled", "false");
  set_setting("surcharge_type", "FIXED");
  Json input = order_input(customer_, Json::array({line(1, 1000)}));
  input["priority"] = "EXPRESS";
  const int64_t order = create(input)["order_id"];
  EXPECT_EQ(money(order), "1000 5000 0 0 6000 0 UNPAID");
  set_setting("surcharge_type", "PERCENT");
  // The stored 5000 stays an amount in cents. Read under the new PERCENT setting it would be 50 %
  // of 1000, only 500.
  edit(order, input["items"]);
  EXPECT_EQ(money(order), "1000 5000 0 0 6000 0 UNPAID");

  // An order stored without its surcharge type is recomputed as a rate.
  sql("UPDATE orders SET surcharge_type = NULL, discount_type = NULL, discount_value = 100");
  edit(order, input["items"]);
  // The stored 5000 now reads as 50 % of 1000, and the discount without a type is taken as 100
  // cents: 1000 + 500 - 100 = 1400.
  EXPECT_EQ(money(order), "1000 500 100 0 1400 0 UNPAID");
}

TEST_F(OrderItemsTest, PaymentStatusFollowsTheNewTotal) {
  set_setting("tax_enabled", "false");
  Json input = order_input(customer_, Json::array({line(1, 5000), line(1, 5000)}));
  input["payment"] = {{"amount_cents", 6000}, {"payment_method", "CASH"}};
  input["delivery_charge_cents"] = 300;
  const int64_t order = create(input)["order_id"];
  // A COMPLETED order still takes edits, unlike the CANCELLED one in RefusalsKeepTheOldLines.
  sql("UPDATE orders SET status = 'COMPLETED'");
  edit(order, Json::array({line(1, 5000)}));
  EXPECT_EQ(money(order), "5000 0 0 0 5300 6000 PAID");
  // An edit may remove the last line. The delivery charge of 300 remains as the total, and the
  // 6000 paid stays on record although it exceeds it.
  edit(order, Json::array());
  EXPECT_EQ(money(order), "0 0 0 0 300 6000 PAID");
  EXPECT_EQ(count("order_items"), 0);
  edit(order, Json::array({line(3, 5000)}));
  EXPECT_EQ(money(order), "15000 0 0 0 15300 6000 PARTIALLY_PAID");
}

TEST_F(OrderItemsTest, AnEditToATotalOfZeroSettlesAnOrderWithNothingPaidOnEitherDoor) {
  set_setting("tax_enabled", "false");
  const Json free_lines = Json::array({line(1, 0)});
  const int64_t order = create(order_input(customer_, free_lines))["order_id"];
  // Creation keeps a new order of total 0 unpaid.
  EXPECT_EQ(money(order), "0 0 0 0 0 0 UNPAID");
  edit(order, free_lines);
  EXPECT_EQ(money(order), "0 0 0 0 0 0 PAID");

  // Set back by hand because the first edit already left PAID; otherwise the second door would
  // prove nothing.
  sql("UPDATE orders SET payment_status = 'UNPAID'");
  net_ok("update_order_items", {{"order_id", order}, {"items", free_lines}});
  EXPECT_EQ(money(order), "0 0 0 0 0 0 PAID");
}

TEST_F(OrderItemsTest, RefusalsKeepTheOldLines) {
  const int64_t order = create(order_input(customer_, Json::array({line(2, 700)})))["order_id"];
  const std::string before = money(order);
  Json args = {{"orderId", order}, {"userId", 1}, {"items", Json::array({line(0, 100)})}};
  EXPECT_EQ(refuse("update_order_items", args), "CHECK constraint failed: quantity > 0");
  args["items"] = Json::array({line(1, -1)});
  EXPECT_EQ(refuse("update_order_items", args), "Unit price cannot be negative");
  args["items"] = Json::array({line(INT64_MAX, 2)});
  EXPECT_EQ(refuse("update_order_items", args),
            "This value cannot be stored: table \"order_items\", column \"quantity\": "
            "9223372036854775807 is beyond the bound of -1000000000000 to 1000000000000");
  // The arguments still hold the impossible quantity, so this answer shows that the order is
  // looked up before its new lines are stored.
  args["orderId"] = 999;
  EXPECT_EQ(refuse("update_order_items", args), "Query returned no rows");
  EXPECT_EQ(money(order), before);
  EXPECT_EQ(scalar("SELECT quantity || 'x' || unit_price FROM order_items"), "2x700");

  sql("UPDATE orders SET status = 'CANCELLED'");
  args["orderId"] = order;
  // These lines are valid, which leaves the status as the only reason to refuse.
  args["items"] = Json::array({line(1, 1)});
  EXPECT_EQ(refuse("update_order_items", args), "Cannot edit items on a cancelled order.");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE action = 'ORDER_UPDATED'"), "0");
}

TEST_F(OrderItemsTest, NetworkDoorPicksOrderAndUser) {
  const int64_t order = create(order_input(customer_, Json::array({line(1, 700)})))["order_id"];
  const int64_t other = add_user("other", "MANAGER");
  Json items = Json::array({line(1, 800)});
  EXPECT_EQ(net("update_order_items", {{"items", items}}).body, "Missing order_id");
  EXPECT_EQ(net("update_order_items", {{"orderId", order}}).body, "missing field `items`");
  // With both keys sent, order_id wins: order 999 does not exist and would be refused. In the next
  // call a null order_id counts as absent and orderId is used. Without a userId the edit is logged
  // under user 1.
  net_ok("update_order_items", {{"orderId", 999}, {"order_id", order}, {"items", items}});
  net_ok("update_order_items",
         {{"order_id", nullptr}, {"orderId", order}, {"userId", other}, {"items", items}});
  EXPECT_EQ(scalar("SELECT group_concat(user_id) FROM audit_logs WHERE action = 'ORDER_UPDATED'"),
            "1," + std::to_string(other));
}

}  // namespace
}  // namespace qs::testing
