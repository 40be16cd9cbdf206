// get_customers, save_customer and delete_customer through both doors.
#include "orders/orders_fixture.h"

namespace qs::testing {
namespace {

// Drives the customer commands end to end and checks both the reply and the rows left in the
// database. call, refuse and invoke go through the page door, net and net_ok through the network
// door; a two-word argument is camelCase on the page, as in customerId, and snake_case on the
// network, as in customer_id. Ids and codes are asserted literally, which works because a fresh
// test holds only the walk-in customer: the first save gets id 2 and CUST-000001. Adding or
// reordering saves therefore shifts the expected values after them.
class CustomerCommandsTest : public OrdersTest {
 protected:
  // Saves through the page door; returns the SaveCustomerResult.
  Json save(Json input) { return call("save_customer", {{"input", std::move(input)}}); }
  // The page's reply text, keys in the record's order.
  std::string saved(Json input) {
    // Compares raw text, because a parsed Json sorts its keys and would hide a change in their
    // order.
    return invoke("save_customer", {{"input", std::move(input)}}).body;
  }
  static Json person(const std::string& name, const std::string& mobile) {
    return {{"name", name}, {"mobile", mobile}};
  }
  std::string names(const Json& args) {
    std::string out;
    for (const Json& c : call("get_customers", args)) out += c["name"].get<std::string>() + " ";
    return out;
  }
};

TEST_F(CustomerCommandsTest, CreatesWithCodesAndOpeningBalance) {
  Json input = person("Amal", "+971 50 111");
  input["opening_balance_cents"] = 25000;
  input["email"] = "a@x.ae";
  EXPECT_EQ(saved(input),
            R"({"id":2,"customer_code":"CUST-000001","duplicate_mobile_warning":false})");
  // dump() writes the parsed reply's keys alphabetically, so id comes last here although the
  // fields match the page's.
  EXPECT_EQ(net_ok("save_customer", {{"input", person("Bilal", "+971 50 222")}}).dump(),
            R"({"customer_code":"CUST-000002","duplicate_mobile_warning":false,"id":3})");

  Json amal = call("get_customers", {{"search", "amal"}})[0];
  EXPECT_EQ(amal["opening_balance_cents"], 25000);
  EXPECT_EQ(amal["outstanding_balance_cents"], 25000);
  EXPECT_EQ(amal["customer_type"], "Regular");
  EXPECT_EQ(amal["email"], "a@x.ae");
  EXPECT_EQ(amal["alternate_mobile"], nullptr);
  EXPECT_EQ(amal["created_at"], scalar("SELECT created_at FROM customers WHERE id = 2"));
  // No WHERE is needed: Bilal came without a balance, so Amal's row is the only one. created_by is
  // 1 although the input named nobody.
  EXPECT_EQ(scalar("SELECT transaction_type || '|' || amount || '|' || reference || '|' || notes "
                   "|| '|' || transaction_date || '|' || created_by FROM "
                   "customer_account_transactions"),
            "OPENING_BALANCE|25000|Opening Balance|Migrated opening balance|" + today() + "|1");
  // A zero or absent opening balance writes no transaction.
  Json zero = person("Carla", "+971 50 333");
  zero["opening_balance_cents"] = 0;
  save(zero);
  EXPECT_EQ(count("customer_account_transactions"), 1);
}

TEST_F(CustomerCommandsTest, DuplicateMobileWarnsAndCanBeOverridden) {
  save(person("Amal", "+971 50 111"));
  sql("UPDATE customers SET is_active = 0 WHERE name = 'Amal'");
  const std::string walkin_mobile = scalar("SELECT mobile FROM customers WHERE is_system = 1");

  // An inactive customer's mobile is a duplicate; the walk-in customer's is not.
  EXPECT_EQ(saved(person("Other", "+971 50 111")),
            R"({"id":-1,"customer_code":"","duplicate_mobile_warning":true})");
  // The walk-in and Amal: without the override a duplicate is not saved, hence the id -1 and empty
  // code above.
  EXPECT_EQ(count("customers"), 2);
  EXPECT_EQ(save(person("Walker", walkin_mobile))["duplicate_mobile_warning"], false);

  Json anyway = person("Other", "+971 50 111");
  // The override lets the row be written, but the reply still carries the warning.
  anyway["ignore_duplicate_mobile"] = true;
  EXPECT_EQ(saved(anyway),
            R"({"id":4,"customer_code":"CUST-000003","duplicate_mobile_warning":true})");

  // Editing without changing the mobile is no duplicate of itself.
  Json edit = person("Walker Two", walkin_mobile);
  edit["id"] = 3;
  edit["customer_type"] = "VIP";
  // An edit must not book an opening balance; the transaction count of 0 at the end proves that
  // 999 was ignored.
  edit["opening_balance_cents"] = 999;
  EXPECT_EQ(saved(edit),
            R"({"id":3,"customer_code":"CUST-000002","duplicate_mobile_warning":false})");
  EXPECT_EQ(scalar("SELECT name || ' ' || customer_type FROM customers WHERE id = 3"),
            "Walker Two VIP");
  EXPECT_EQ(count("customer_account_transactions"), 0);
}

TEST_F(CustomerCommandsTest, RefusalsWriteNothingAndKeepCodes) {
  Json ghost = person("Ghost", "+1");
  ghost["id"] = 999;
  EXPECT_EQ(refuse("save_customer", {{"input", ghost}}), "Query returned no rows");

  // A failed create gives its code back: the next customer takes it.
  Json bad = person("Bad", "+2");
  bad["opening_balance_cents"] = 100;
  // The non-zero balance makes the save write a transaction row, and 999 names no user for its
  // created_by. The customer row must go with it, so only the walk-in is counted afterwards.
  bad["created_by"] = 999;
  EXPECT_EQ(refuse("save_customer", {{"input", bad}}), "FOREIGN KEY constraint failed");
  EXPECT_EQ(count("customers"), 1);
  EXPECT_EQ(save(person("Good", "+3"))["customer_code"], "CUST-000001");

  EXPECT_EQ(refuse("save_customer", {{"input", {{"name", "x"}}}}),
            "invalid args `input` for command `save_customer`: missing field `mobile`");
  // An array is read as the struct's fields by position, so an empty one fails on its length and
  // not on a missing name.
  EXPECT_EQ(net("save_customer", {{"input", Json::array()}}).body,
            "invalid length 0, expected struct SaveCustomerInput with 12 elements");
}

TEST_F(CustomerCommandsTest, ListsFilterAndPage) {
  // Without tax the order below totals exactly its line amount, 900.
  set_setting("tax_enabled", "false");
  for (const char* name : {"amal", "Bilal", "Carla", "Dev"}) {
    // The name makes each mobile distinct; a repeated one would only warn and leave the customer
    // unsaved.
    save(person(name, std::string("+97150") + name));
  }
  const int64_t carla = std::stoll(scalar("SELECT id FROM customers WHERE name = 'Carla'"));
  create(order_input(carla, Json::array({line(1, 900)})));
  sql("UPDATE customers SET is_active = 0 WHERE name = 'Bilal'");

  // Capitals sort before lower case, so amal comes last. Inactive Bilal is listed unless
  // activeOnly is set.
  EXPECT_EQ(names(Json::object()), "Bilal Carla Dev amal ");
  EXPECT_EQ(names({{"activeOnly", true}}), "Carla Dev amal ");
  EXPECT_EQ(names({{"hasOutstanding", true}}), "Carla ");
  // The search matches all four codes whatever their case; offset 1 skips Bilal and limit 2 stops
  // before amal.
  EXPECT_EQ(names({{"search", "cust-00"}, {"limit", 2}, {"offset", 1}}), "Carla Dev ");
  EXPECT_EQ(names({{"search", nullptr}, {"activeOnly", nullptr}}), "Bilal Carla Dev amal ");
  Json list = net_ok("get_customers", {{"has_outstanding", true}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["outstanding_balance_cents"], 900);
  // Json() is null, not an empty object, and is refused even though every filter is optional.
  EXPECT_EQ(net("get_customers", Json()).body, "invalid type: null, expected struct Args");
}

TEST_F(CustomerCommandsTest, DeleteRemovesOrDeactivates) {
  Json with_balance = person("Amal", "+1");
  with_balance["opening_balance_cents"] = 500;
  const int64_t amal = save(with_balance)["id"];
  const int64_t bilal = save(person("Bilal", "+2"))["id"];
  const int64_t order = create(order_input(bilal, Json::array({line(1, 100)})))["order_id"];
  call("cancel_order", {{"orderId", order}, {"userId", 1}, {"reason", "x"}});
  const int64_t walkin = std::stoll(scalar("SELECT id FROM customers WHERE is_system = 1"));

  EXPECT_EQ(refuse("delete_customer", {{"customerId", walkin}}),
            "System default customer cannot be deleted.");
  EXPECT_EQ(refuse("delete_customer", {{"customerId", 999}}), "Query returned no rows");
  // Amal has an opening balance but no orders, so the customer is really removed and the
  // transaction row goes too.
  EXPECT_TRUE(call("delete_customer", {{"customerId", amal}}).is_null());
  EXPECT_EQ(count("customer_account_transactions"), 0);
  // Only a cancelled order, yet the customer stays, deactivated.
  EXPECT_TRUE(net_ok("delete_customer", {{"customer_id", bilal}}).is_null());
  // The count of 1 shows the row survived, and the 0 that it is inactive.
  EXPECT_EQ(scalar("SELECT COUNT(*) || ' ' || MIN(is_active) FROM customers WHERE id = " +
                   std::to_string(bilal)),
            "1 0");
}

}  // namespace
}  // namespace qs::testing
