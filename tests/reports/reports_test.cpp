// The ten reports through both doors.
#include "reports_fixture.h"

namespace qs::testing {
namespace {

// Checks what each report command answers for a small shop built row by row. Each test adds
// orders, payments, tasks or expenses through the fixture's helpers, asks for a report through
// both() and compares the rows with literal JSON, or just their ids joined by column(). Direct
// net(), invoke() and refuse() calls cover what a single door shows: argument errors, raw text and
// roles. Expected ids depend on insertion order, so adding a row in the middle of a test shifts
// the numbers after it. MoneyReportTest builds on the same two customers and adds sales and
// expenses for the profit figures.
class ReportTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    // Amal must be added before Bilal: expected rows spell out customer_id 2 for Amal and 3 for
    // Bilal.
    amal_ = add_customer("Amal", "0501");
    bilal_ = add_customer("Bilal", "0502");
  }
  // One field of every row, joined: "a b c ".
  static std::string column(const Json& rows, const char* key) {
    // Strings go in bare and other values as their JSON text, each followed by a space. Ids 3 and
    // 2 give "3 2 ", a null gives "null ", and an empty list gives "", so expected strings need
    // the trailing space.
    std::string out;
    for (const auto& r : rows)
      out += (r[key].is_string() ? r[key].get<std::string>() : r[key].dump()) + " ";
    return out;
  }
  int64_t amal_ = 0;
  int64_t bilal_ = 0;
};

TEST_F(ReportTest, EmptyDatabaseAnswersEmptyListsAndZeros) {
  // The activity report has a row for customers without orders too, so its list is empty only once
  // the customers are gone.
  sql("DELETE FROM customers");
  for (const char* name :
       {"get_report_sales", "get_report_collections", "get_report_orders", "get_report_outstanding",
        "get_report_customer_activity", "get_report_item_popularity", "get_report_logistics",
        "get_report_expense"}) {
    EXPECT_EQ(both(name), Json::array()) << name;
  }
  EXPECT_EQ(both("get_report_customer_statement", {{"customerId", 1}}), Json::array());
  // Profit and loss answers one object rather than a list, so a shop with no data yields zeros and
  // not an empty array.
  EXPECT_EQ(both("get_report_profit_loss"),
            Json::parse(R"({"gross_sales":0,"total_expenses":0,"net_profit":0})"));
}

TEST_F(ReportTest, SalesWithInclusiveBoundsAndCancelledOrders) {
  add_order(amal_, "2024-05-01", 1000);
  add_order(bilal_, "2024-05-03", 2000, "CANCELLED");
  add_order(amal_, "2024-05-03", 3000);
  add_order(amal_, "2024-05-04", 4000);
  // Four different amounts, so that two swapped columns would show in the full row below. The
  // grand total is not touched and stays 1000.
  sql("UPDATE orders SET priority_surcharge_amount = 11, discount_amount = 22, tax_amount = 33, "
      "delivery_charge = 44 WHERE id = 1");
  // Ids come newest date first, and on one date the higher id leads, as 3 before 2 on May 3. An
  // empty string leaves that side of the range open, and a start after the end gives an empty list
  // rather than an error.
  struct Case {
    Json args;
    const char* ids;
  } cases[] = {
      {Json::object(), "4 3 2 1 "},
      {{{"startDate", "2024-05-01"}, {"endDate", "2024-05-03"}}, "3 2 1 "},
      {{{"startDate", "2024-05-03"}, {"endDate", "2024-05-03"}}, "3 2 "},
      {{{"startDate", ""}, {"endDate", "2024-05-01"}}, "1 "},
      {{{"startDate", "2024-05-04"}, {"endDate", ""}}, "4 "},
      {{{"startDate", "2024-05-04"}, {"endDate", "2024-05-01"}}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(column(both("get_report_sales", c.args), "id"), c.ids) << c.args.dump();
  }
  // With just an end date the rows are orders 3, 2 and 1, so index 1 is the cancelled order, which
  // this report keeps, and index 2 is the one with the surcharges.
  const Json rows = both("get_report_sales", {{"endDate", "2024-05-03"}});
  EXPECT_EQ(rows[1]["status"], "CANCELLED");
  EXPECT_EQ(rows[2], Json::parse(R"({"id":1,"order_number":"ORD-1","customer_name":"Amal",
      "order_date":"2024-05-01","subtotal":1000,"surcharge_amount":11,"discount_amount":22,
      "tax_amount":33,"delivery_charge":44,"grand_total":1000,"status":"RECEIVED",
      "payment_status":"UNPAID"})"));
  // The network takes the array form too, one element per field.
  EXPECT_EQ(net_ok("get_report_sales", Json::array({nullptr, nullptr})).size(), 4u);
  // The array form needs an element for both fields even when they are null; a bare null in place
  // of the arguments is refused as well.
  EXPECT_EQ(net("get_report_sales", Json::array({nullptr})).body,
            "invalid length 1, expected struct Args with 2 elements");
  EXPECT_EQ(net("get_report_sales", Json()).body, "invalid type: null, expected struct Args");
}

TEST_F(ReportTest, CollectionsByCalendarDateWithoutVoids) {
  const int64_t o1 = add_order(amal_, "2024-05-01", 9000);
  const int64_t o2 = add_order(bilal_, "2024-05-01", 9000, "CANCELLED");
  add_payment(o1, "2024-05-01", 100, "CASH");
  // Late in the evening on the last day of the range: it must still count as May 2, although as
  // text the timestamp sorts after "2024-05-02". The reference is passed as an SQL literal with
  // its own quotes and comes back as R-9.
  add_payment(o1, "2024-05-02T23:15:00+00:00", 200, "CARD", "'R-9'");
  add_payment(o2, "2024-05-02", 300);
  // Void, so payment 4 is missing from both lists below although its date is in the range.
  add_payment(o1, "2024-05-02", 400, "CASH", "NULL", true);
  const Json rows =
      both("get_report_collections", {{"startDate", "2024-05-02"}, {"endDate", "2024-05-02"}});
  EXPECT_EQ(column(rows, "id"), "2 3 ");
  EXPECT_EQ(rows[0], Json::parse(R"({"id":2,"payment_date":"2024-05-02T23:15:00+00:00",
      "payment_method":"CARD","order_number":"ORD-1","customer_name":"Amal",
      "reference_number":"R-9","amount_cents":200})"));
  EXPECT_EQ(rows[1]["customer_name"], "Bilal");  // a payment on a cancelled order
  EXPECT_TRUE(rows[1]["reference_number"].is_null());
  EXPECT_EQ(column(both("get_report_collections"), "id"), "2 3 1 ");
}

TEST_F(ReportTest, OrdersByStatusWithItemCounts) {
  const int64_t o1 = add_order(amal_, "2024-05-01", 100, "READY", 0, "'2024-05-05'");
  // total_items adds up quantities and not lines: 2 shirts and 3 suits make 5.
  add_line(o1, "Shirt", "Wash", 2, 50);
  add_line(o1, "Suit", "Press", 3, 50);
  add_order(amal_, "2024-05-02", 100, "RECEIVED");
  // Null, an empty string and "ALL" mean no status filter. The match is case-sensitive: "all" is
  // taken as a status that no order has.
  struct Case {
    Json status;
    const char* ids;
  } cases[] = {{nullptr, "2 1 "}, {"", "2 1 "}, {"ALL", "2 1 "}, {"all", ""}, {"READY", "1 "}};
  for (const Case& c : cases) {
    EXPECT_EQ(column(both("get_report_orders", {{"status", c.status}}), "id"), c.ids)
        << c.status.dump();
  }
  const Json rows = both("get_report_orders", {{"startDate", "2024-05-01"}});
  EXPECT_EQ(rows[1], Json::parse(R"({"id":1,"order_number":"ORD-1","customer_name":"Amal",
      "order_date":"2024-05-01","expected_delivery_date":"2024-05-05","status":"READY",
      "total_items":5})"));
  // An order without lines counts 0 items, not null.
  EXPECT_EQ(rows[0]["total_items"], 0);
  EXPECT_TRUE(rows[0]["expected_delivery_date"].is_null());
}

TEST_F(ReportTest, OutstandingPerCustomer) {
  const int64_t cara = add_customer("Cara", "0503");
  add_order(amal_, "2024-05-01", 1000, "RECEIVED", 400);
  add_order(amal_, "2024-05-02", 500);
  add_order(amal_, "2024-05-02", 800, "COMPLETED", 800);  // paid
  add_order(bilal_, "2024-05-02", 5000);
  add_order(cara, "2024-05-02", 7000, "CANCELLED");     // cancelled
  add_order(cara, "2024-05-02", 300, "RECEIVED", 300);  // paid
  // Amal's two open orders give 1000 + 500 = 1500, less 400 paid, so 1100. Her paid order is in
  // none of the sums, and Cara has no row because her orders are cancelled or paid. Bilal comes
  // first with the larger balance.
  EXPECT_EQ(both("get_report_outstanding"), Json::parse(R"([
      {"customer_id":3,"name":"Bilal","mobile":"0502","unpaid_orders_count":1,
       "total_amount":5000,"total_paid":0,"outstanding_balance":5000},
      {"customer_id":2,"name":"Amal","mobile":"0501","unpaid_orders_count":2,
       "total_amount":1500,"total_paid":400,"outstanding_balance":1100}])"));
}

TEST_F(ReportTest, CustomerActivityListsEveryCustomer) {
  add_order(amal_, "2024-05-01", 1000);
  // The odd amount shows the rounding: 2001 over 2 orders is 1000.5, answered as 1000.
  add_order(amal_, "2024-05-03", 1001, "COMPLETED");
  // Later and larger than the others, so counting it would change the spend, the order count and
  // the last order date alike.
  add_order(amal_, "2024-06-01", 9999, "CANCELLED");
  const Json rows = both("get_report_customer_activity");
  ASSERT_EQ(rows.size(), 3u);  // the walk-in customer too; equal spends by name
  EXPECT_EQ(rows[0], Json::parse(R"({"customer_id":2,"name":"Amal","mobile":"0501",
      "total_orders":2,"total_spend":2001,"average_order_value":1000,
      "last_order_date":"2024-05-03"})"));
  EXPECT_EQ(rows[2]["name"], "Walk-in Customer");
  EXPECT_EQ(rows[1], Json::parse(R"({"customer_id":3,"name":"Bilal","mobile":"0502",
      "total_orders":0,"total_spend":0,"average_order_value":0,"last_order_date":null})"));
}

TEST_F(ReportTest, StatementInDateOrderWithRunningBalance) {
  // Payments first by id, to show that on one date the order still leads.
  const int64_t order = add_order(amal_, "2024-05-01", 10000);
  const int64_t later = add_order(amal_, "2024-05-03", 2500);
  add_payment(order, "2024-05-03", 6000, "CARD", "'TX-1'");
  add_payment(order, "2024-05-01T18:00:00+00:00", 4000);
  add_payment(order, "2024-05-02", 50, "CASH", "NULL", true);  // void
  const int64_t cancelled = add_order(amal_, "2024-05-02", 7777, "CANCELLED");
  // The cancelled order itself gets no debit line, yet money paid on it is still credited to the
  // customer.
  add_payment(cancelled, "2024-05-04", 100);
  add_order(bilal_, "2024-05-01", 300);
  (void)later;
  // The balance runs 10000, less 4000 is 6000, plus 2500 is 8500, less 6000 is 2500, less 100 is
  // 2400. The void 50 has no line. A payment's reference is its method, a space and its own
  // reference, so "CASH " keeps the space when there is none.
  EXPECT_EQ(both("get_report_customer_statement", {{"customerId", amal_}}), Json::parse(R"([
      {"date":"2024-05-01","tx_type":"ORDER","reference":"ORD-1","debit":10000,"credit":0,
       "running_balance":10000},
      {"date":"2024-05-01","tx_type":"PAYMENT","reference":"CASH ","debit":0,"credit":4000,
       "running_balance":6000},
      {"date":"2024-05-03","tx_type":"ORDER","reference":"ORD-2","debit":2500,"credit":0,
       "running_balance":8500},
      {"date":"2024-05-03","tx_type":"PAYMENT","reference":"CARD TX-1","debit":0,"credit":6000,
       "running_balance":2500},
      {"date":"2024-05-04","tx_type":"PAYMENT","reference":"CASH ","debit":0,"credit":100,
       "running_balance":2400}])"));
  EXPECT_EQ(both("get_report_customer_statement", {{"customerId", 999}}), Json::array());
  EXPECT_EQ(refuse("get_report_customer_statement", Json::object()),
            "invalid args `customerId` for command `get_report_customer_statement`: command "
            "get_report_customer_statement missing required key customerId");
  // Customer 2 exists, so the refusal is about the key: the network expects customer_id where the
  // other door names customerId.
  EXPECT_EQ(net("get_report_customer_statement", {{"customerId", 2}}).body,
            "missing field `customer_id`");
}

TEST_F(ReportTest, ItemPopularityOverOrdersThatAreNotCancelled) {
  const int64_t o1 = add_order(amal_, "2024-05-01", 0);
  add_line(o1, "Shirt", "Wash", 2, 400);
  add_line(o1, "Shirt", "Press", 5, 500);
  const int64_t o2 = add_order(amal_, "2024-05-02", 0);
  add_line(o2, "Shirt", "Wash", 4, 800);
  const int64_t o3 = add_order(amal_, "2024-05-02", 0, "CANCELLED");
  add_line(o3, "Suit", "Wash", 50, 9000);
  // Rows are grouped by item and service together: Shirt with Wash is 2 + 4 = 6 pieces and 400 +
  // 800 = 1200. Line amounts are totals, not prices per piece. The cancelled order's 50 suits
  // would otherwise lead the list.
  EXPECT_EQ(both("get_report_item_popularity"), Json::parse(R"([
      {"item_name":"Shirt","service_name":"Wash","total_quantity":6,"total_revenue":1200},
      {"item_name":"Shirt","service_name":"Press","total_quantity":5,"total_revenue":500}])"));
  EXPECT_EQ(
      column(both("get_report_item_popularity", {{"startDate", "2024-05-02"}}), "total_quantity"),
      "4 ");
  EXPECT_EQ(both("get_report_item_popularity", {{"startDate", "2025-01-01"}}), Json::array());
}

TEST_F(ReportTest, LogisticsTasksWithTheirDriver) {
  const int64_t order = add_order(bilal_, "2024-05-01", 100);
  const int64_t driver = add_user("Dina", "DRIVER");
  for (const std::string& row :
       std::vector<std::string>{"'PICKUP', '2024-05-01', 'COMPLETED', " + std::to_string(driver),
                                "'DELIVERY', '2024-05-03', 'SCHEDULED', NULL",
                                "'DELIVERY', '2024-05-03', 'CANCELLED', NULL"}) {
    // The task is given Amal as its customer while its order is Bilal's. The report answers Bilal,
    // so the name has to come from the order.
    sql("INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, status, "
        "assigned_to, created_at, updated_at) VALUES (" +
        std::to_string(order) + ", " + std::to_string(amal_) + ", " + row + ", 't', 't')");
  }
  const Json rows = both("get_report_logistics", {{"endDate", "2024-05-03"}});
  // Cancelled tasks stay in this report; on the shared date the higher id leads.
  EXPECT_EQ(column(rows, "id"), "3 2 1 ");
  EXPECT_EQ(rows[2], Json::parse(R"({"id":1,"task_type":"PICKUP","order_number":"ORD-1",
      "customer_name":"Bilal","scheduled_date":"2024-05-01","status":"COMPLETED",
      "driver_name":"Dina"})"));
  EXPECT_TRUE(rows[0]["driver_name"].is_null());
  EXPECT_EQ(column(both("get_report_logistics", {{"startDate", "2024-05-02"}}), "id"), "3 2 ");
}

class MoneyReportTest : public ReportTest {
 protected:
  void SetUp() override {
    // Must run first, because the orders below need amal_ to hold a real id.
    ReportTest::SetUp();
    add_order(amal_, "2024-05-01", 10000);
    add_order(amal_, "2024-05-02", 2500, "CANCELLED");
    add_order(amal_, "2024-05-03", 5000);
    expense("2024-05-01", "1", 3000);
    expense("2024-05-02", "NULL", 1500);  // without a category
    expense("2024-05-02", "2", 700, true);
    expense("2024-05-04", "1", 200);
  }
  // The category is spliced in as SQL text, so "NULL" stores no category and "1" stores an id.
  void expense(const char* date, const char* category, int64_t amount, bool is_void = false) {
    sql(std::string("INSERT INTO expenses (expense_date, category_id, description, amount, "
                    "payment_method, is_void, created_at, updated_at) VALUES ('") +
        date + "', " + category + ", 'Bill', " + std::to_string(amount) + ", 'CASH', " +
        (is_void ? "1" : "0") + ", 't', 't')");
  }
};

TEST_F(MoneyReportTest, ExpenseReportListsCategorisedExpensesVoidOnesToo) {
  const Json rows = both("get_report_expense", {{"endDate", "2024-05-03"}});
  // Expense 2 has no category and is left out, expense 4 falls after the end date, and the void
  // expense 3 stays.
  EXPECT_EQ(column(rows, "id"), "3 1 ");
  const std::string first_category = scalar("SELECT name FROM expense_categories WHERE id = 1");
  EXPECT_EQ(rows[1], Json::parse(R"({"id":1,"expense_date":"2024-05-01","category_name":")" +
                                 first_category + R"(","description":"Bill","amount":3000,
      "payment_method":"CASH","reference":null,"is_void":0})"));
  EXPECT_EQ(rows[0]["is_void"], 1);
}

TEST_F(MoneyReportTest, ProfitAndLossCountsUncategorisedExpenses) {
  // Sales skip the cancelled 2500: 10000 + 5000 = 15000. Expenses skip the void 700 but include
  // the uncategorised 1500: 3000 + 1500 + 200 = 4700, leaving 10300. On May 2 alone nothing was
  // sold, so the net goes negative.
  struct Case {
    Json args;
    const char* answer;
  } cases[] = {
      {Json::object(), R"({"gross_sales":15000,"total_expenses":4700,"net_profit":10300})"},
      {{{"startDate", "2024-05-02"}, {"endDate", "2024-05-02"}},
       R"({"gross_sales":0,"total_expenses":1500,"net_profit":-1500})"},
      {{{"startDate", "2024-05-03"}},
       R"({"gross_sales":5000,"total_expenses":200,"net_profit":4800})"},
      {{{"startDate", "2025-01-01"}}, R"({"gross_sales":0,"total_expenses":0,"net_profit":0})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(both("get_report_profit_loss", c.args), Json::parse(c.answer)) << c.args.dump();
  }
  // Checked on the raw text, which pins gross_sales as the first key written, something the parsed
  // comparisons above are not meant to show.
  EXPECT_TRUE(
      invoke("get_report_profit_loss", Json::object()).body.starts_with(R"({"gross_sales":)"));
  EXPECT_TRUE(net("get_report_profit_loss", Json::object()).body.starts_with(R"({"gross_sales":)"));
  EXPECT_EQ(net("get_report_profit_loss", Json()).body, "invalid type: null, expected struct Args");
}

TEST_F(MoneyReportTest, ExpenseFiguresAreForAdministratorsOnTheNetwork) {
  const NetworkCaller till = signed_in(1, "CASHIER");
  for (const char* name : {"get_report_expense", "get_report_profit_loss"}) {
    auto reply = net(name, Json::object(), till);
    EXPECT_EQ(reply.status, 403) << name;
    EXPECT_EQ(reply.body, "Access Denied: Only Administrators are allowed to do this");
  }
  // The same cashier may still read sales, and user 1 as an administrator gets the profit figures,
  // so it is the role that decides.
  EXPECT_EQ(net("get_report_sales", Json::object(), till).status, 200);
  EXPECT_EQ(net("get_report_profit_loss", Json::object(), signed_in(1, "ADMIN")).status, 200);
}

}  // namespace
}  // namespace qs::testing
