/*
 * Reads orders back through list_orders and get_order_details and checks the filters, the paging
 * and the shape of the replies on both doors. Orders are created by command and then pushed into
 * the wanted state with direct SQL, so the dates and statuses here need not be ones the commands
 * would produce together. Lists are compared as a text of ids, which checks the choice of rows and
 * their order, newest first, in one go. The literal ids follow the order of creation, starting at
 * 1.
 */
#include "orders_fixture.h"

namespace qs::testing {
namespace {

class OrderQueriesTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // Without tax an order's total is the sum of its lines, which keeps the expected amounts
    // plain.
    set_setting("tax_enabled", "false");
    amal_ = add_customer("Amal", "0501234567");
    bilal_ = add_customer("Bilal", "0559999999");
  }
  // Keeps the order of the reply and puts a space after each id, the last one included, so an
  // empty list gives an empty text.
  std::string ids(const Json& args) {
    std::string out;
    for (const auto& row : call("list_orders", args)) out += row["id"].dump() + " ";
    return out;
  }
  // The page's path refuses a call without an offset, so both paging keys are filled in here. A
  // limit or offset already among the filters is overwritten, which is why Paging writes its own
  // arguments.
  static Json page(Json filters = Json::object()) {
    filters["limit"] = 15;
    filters["offset"] = 0;
    return filters;
  }
  int64_t amal_ = 0;
  int64_t bilal_ = 0;
};

TEST_F(OrderQueriesTest, ListFilters) {
  // Amal gets orders 1 and 3, Bilal 2 and 4.
  for (int i = 0; i < 4; ++i)
    create(order_input(i % 2 ? bilal_ : amal_, Json::array({line(1, 100)})));
  // Order 1 is completed with money owing and order 2 completed and paid; this pair is what
  // separates ACTIVE from a plain test of the status.
  sql("UPDATE orders SET status = 'COMPLETED', payment_status = 'UNPAID' WHERE id = 1");
  sql("UPDATE orders SET status = 'COMPLETED', payment_status = 'PAID', amount_paid = 100 WHERE "
      "id = 2");
  sql("UPDATE orders SET order_date = '2026-02-10', expected_delivery_date = '2026-02-12' WHERE "
      "id = 3");

  EXPECT_EQ(ids(page()), "4 3 2 1 ");
  EXPECT_EQ(ids(page({{"status", "ALL"}, {"paymentStatus", "ALL"}, {"search", ""}})), "4 3 2 1 ");
  // Only order 2 drops out: a completed order that is not paid still counts as active.
  EXPECT_EQ(ids(page({{"status", "ACTIVE"}})), "4 3 1 ");
  EXPECT_EQ(ids(page({{"status", "COMPLETED"}})), "2 1 ");
  // A status is matched by exact case, while the searches below find "AMAL" and "ord-000001" in
  // either case.
  EXPECT_EQ(ids(page({{"status", "completed"}})), "");
  EXPECT_EQ(ids(page({{"paymentStatus", "PAID"}})), "2 ");
  EXPECT_EQ(ids(page({{"search", "0559"}})), "4 2 ");
  EXPECT_EQ(ids(page({{"search", "AMAL"}})), "3 1 ");
  EXPECT_EQ(ids(page({{"search", "zzz"}})), "");
  EXPECT_EQ(ids(page({{"search", "ord-000001"}})), "1 ");
  // Both ends of the range belong to it, so one day given as from and to still finds the order of
  // that day.
  EXPECT_EQ(ids(page({{"fromDate", "2026-02-10"}, {"toDate", "2026-02-10"}})), "3 ");
  EXPECT_EQ(ids(page({{"expectedDeliveryDate", "2026-02-12"}})), "3 ");
  EXPECT_EQ(ids(page({{"search", nullptr}})), "4 3 2 1 ");
  EXPECT_EQ(refuse("list_orders", {{"limit", 15}}),
            "invalid args `offset` for command `list_orders`: command list_orders missing "
            "required key offset");

  // Filters narrow each other: orders 1 and 2 are COMPLETED, but only 2 is also PAID.
  const Json row =
      call("list_orders", page({{"status", "COMPLETED"}, {"paymentStatus", "PAID"}}))[0];
  EXPECT_EQ(row.dump(), Json::parse(R"({"id":2,"order_number":"ORD-000002","customer_id":)" +
                                    std::to_string(bilal_) +
                                    R"(,"customer_name":"Bilal","order_date":"2026-03-01",)"
                                    R"("expected_delivery_date":null,"priority":"NORMAL",)"
                                    R"("status":"COMPLETED","payment_status":"PAID",)"
                                    R"("grand_total_cents":100,"amount_paid_cents":100})")
                            .dump());
}

TEST_F(OrderQueriesTest, Paging) {
  // Sixteen orders are one more than a page holds, so the first page starts at 16 and an offset of
  // 15 leaves only the oldest, 1.
  for (int i = 0; i < 16; ++i) create(order_input(amal_, Json::array({line(1, 100)})));
  EXPECT_EQ(call("list_orders", page()).size(), 15u);
  EXPECT_EQ(call("list_orders", page())[0]["id"], 16);
  EXPECT_EQ(ids({{"limit", 15}, {"offset", 15}}), "1 ");
  EXPECT_EQ(ids({{"limit", 0}, {"offset", 0}}), "");
  // A negative limit means no limit, as in SQLite: 16 orders less the 10 skipped are 6. A limit of
  // 0 is taken literally and gives nothing.
  EXPECT_EQ(call("list_orders", {{"limit", -1}, {"offset", 10}}).size(), 6u);
  // The network door pages by 15 from 0 unless told otherwise.
  EXPECT_EQ(net_ok("list_orders", Json::object()).size(), 15u);
  EXPECT_EQ(net_ok("list_orders", {{"offset", 15}})[0]["id"], 1);
  // An empty object takes the defaults of this door, but null in its place is refused.
  EXPECT_EQ(net("list_orders", nullptr).body, "invalid type: null, expected struct Args");
}

TEST_F(OrderQueriesTest, Details) {
  Json input = order_input(amal_, Json::array({line(2, 500), line(1, 300, "Tie")}));
  // Only the second line is tied to an item, so the reply has to show one line with an id and one
  // with null.
  input["items"][1]["item_id"] = std::stoll(scalar("SELECT MIN(id) FROM items"));
  // 300 is paid of 2 x 500 + 300 = 1300, which makes the order PARTIALLY_PAID.
  input["payment"] = {{"amount_cents", 300}, {"payment_method", "CASH"}, {"notes", "tip"}};
  input["delivery_required"] = true;
  const int64_t order = create(input)["order_id"];
  // A discount without a type is reported as FIXED, which agrees with how an edit of the items
  // computes such an order.
  sql("UPDATE orders SET discount_type = NULL");
  // Adds a second row to the status history after the one from creation, whose previous status is
  // null.
  call("update_order_status", {{"orderId", order}, {"newStatus", "READY"}, {"userId", 1}});

  // invoke gives the raw body, which is needed here because the order of the keys is checked
  // below.
  auto reply = invoke("get_order_details", {{"orderId", order}});
  ASSERT_TRUE(reply.ok()) << reply.body;
  const Json d = Json::parse(reply.body);
  // The keys in the exact order of the reply. A field added to it needs its place in this list
  // too, or the comparison fails.
  const std::vector<std::string> keys = {"id",
                                         "order_number",
                                         "customer_id",
                                         "customer_name",
                                         "customer_code",
                                         "customer_mobile",
                                         "order_date",
                                         "expected_delivery_date",
                                         "priority",
                                         "pickup_required",
                                         "delivery_required",
                                         "order_notes",
                                         "garment_instructions",
                                         "subtotal_cents",
                                         "priority_surcharge_pct",
                                         "priority_surcharge_amount_cents",
                                         "discount_type",
                                         "discount_value",
                                         "discount_amount_cents",
                                         "tax_enabled",
                                         "tax_rate_basis_points",
                                         "tax_amount_cents",
                                         "delivery_charge_cents",
                                         "grand_total_cents",
                                         "amount_paid_cents",
                                         "payment_status",
                                         "status",
                                         "is_editable",
                                         "items",
                                         "payments",
                                         "status_history",
                                         "surcharge_type"};
  std::vector<std::string> seen;
  // ordered_json keeps the keys as they stand in the body, where nlohmann's default type would
  // sort them. The object needs a name of its own: items() only refers to it, and a temporary
  // could be gone before the loop reads it.
  const auto ordered = nlohmann::ordered_json::parse(reply.body);
  for (const auto& [key, value] : ordered.items()) seen.push_back(key);
  EXPECT_EQ(seen, keys);
  EXPECT_EQ(d["customer_code"], "C-Amal");
  EXPECT_EQ(d["discount_type"], "FIXED");
  EXPECT_EQ(d["surcharge_type"], "PERCENT");
  EXPECT_EQ(d["delivery_required"], true);
  EXPECT_EQ(d["is_editable"], false);
  EXPECT_EQ(d["payment_status"], "PARTIALLY_PAID");
  ASSERT_EQ(d["items"].size(), 2u);
  EXPECT_TRUE(d["items"][0]["item_id"].is_null());
  EXPECT_EQ(d["items"][0]["line_total_cents"], 1000);
  EXPECT_EQ(d["payments"][0]["notes"], "tip");
  ASSERT_EQ(d["status_history"].size(), 2u);
  EXPECT_TRUE(d["status_history"][0]["previous_status"].is_null());
  EXPECT_EQ(d["status_history"][1]["new_status"], "READY");

  // The type the stored surcharge figure reads in; orders older than the column read as rates.
  sql("UPDATE orders SET surcharge_type = 'FIXED'");
  EXPECT_EQ(call("get_order_details", {{"orderId", order}})["surcharge_type"], "FIXED");
  sql("UPDATE orders SET surcharge_type = NULL");
  EXPECT_EQ(call("get_order_details", {{"orderId", order}})["surcharge_type"], "PERCENT");

  // A history row without a user must stay in the list with a null name; a join that drops such
  // rows would leave no first element to read.
  sql("UPDATE order_status_history SET changed_by = NULL");
  EXPECT_TRUE(
      net_ok("get_order_details", {{"order_id", order}})["status_history"][0]["changed_by_name"]
          .is_null());
  EXPECT_EQ(refuse("get_order_details", {{"orderId", 999}}), "Query returned no rows");
  // The page's path reads only orderId, whereas the network door took order_id just above.
  EXPECT_EQ(refuse("get_order_details", {{"order_id", order}}),
            "invalid args `orderId` for command `get_order_details`: command get_order_details "
            "missing required key orderId");
}

}  // namespace
}  // namespace qs::testing
