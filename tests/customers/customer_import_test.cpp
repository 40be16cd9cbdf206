// import_customers_csv through both doors, and the CSV reader's rules.
#include "core/csv_reader.h"
#include "orders/orders_fixture.h"

namespace qs::testing {
namespace {

class CustomerImportTest : public OrdersTest {
 protected:
  // The page's reply text, keys in the record's order.
  std::string import(const std::string& csv) {
    return invoke("import_customers_csv", {{"csvContent", csv}, {"operatorId", 1}}).body;
  }
  std::string customer(const std::string& mobile) {
    return scalar(
        "SELECT customer_code || '|' || name || '|' || IFNULL(email, '-') || '|' || "
        "IFNULL(address, '-') || '|' || IFNULL(area, '-') || '|' || customer_type || '|' || "
        "IFNULL((SELECT SUM(amount) FROM customer_account_transactions t WHERE t.customer_id = "
        "c.id), 0) FROM customers c WHERE is_system = 0 AND mobile = '" +
        mobile + "'");
  }
};

TEST_F(CustomerImportTest, CreatesUpdatesSkipsAndReportsFailedRows) {
  add_customer("Old", "+3");
  sql("UPDATE customers SET email = 'old@x', customer_type = 'VIP' WHERE mobile = '+3'");
  const std::string walkin_mobile = scalar("SELECT mobile FROM customers WHERE is_system = 1");
  // The code the sixth new customer would take is taken already: that row
  // fails alone and gives its code step back.
  sql("INSERT INTO customers (customer_code, name, mobile, created_at, updated_at) VALUES "
      "('CUST-000006', 'Squatter', '+9', 't', 't')");

  const std::string summary = import(
      "\xEF\xBB\xBF Customer Name ,Phone,Email,Area,Type,Opening Balance,Alternate Mobile\r\n"
      "Amal,+1,a@x.ae,Marina,,250.00,+77\r\n"
      "\r\n"
      ",+2,,,,,\n"
      "\"New, Old\",+3,,,Corporate,100\r"
      "Dana,+4,,,,-40\n"
      "Eli,+5,,,,abc\n"
      "Walk,\"" +
      walkin_mobile +
      "\"\n"
      "Gus,+7,,,,\"9e300\"\n"
      "Fail,+6,,,,inf\n"
      "Amal Again,+1,,,VIP,1e2\n");
  EXPECT_EQ(summary, R"({"total_rows":9,"success_count":7,"skip_count":1,"error_count":1,)"
                     R"("error_details":["Row 3: Skipped — name or mobile empty",)"
                     R"("Row 9: Error — UNIQUE constraint failed: customers.customer_code"]})");
  EXPECT_EQ(customer("+1"), "CUST-000001|Amal Again|-|-|-|VIP|25000");
  EXPECT_EQ(customer("+3"), "C-Old|New, Old|-|-|-|Corporate|0");
  EXPECT_EQ(customer("+4"), "CUST-000002|Dana|-|-|-|Regular|-4000");
  EXPECT_EQ(customer("+5"), "CUST-000003|Eli|-|-|-|Regular|0");
  EXPECT_EQ(customer(walkin_mobile), "CUST-000004|Walk|-|-|-|Regular|0");
  // Cents beyond 64 bits are unparsable, like any other unreadable amount.
  EXPECT_EQ(customer("+7"), "CUST-000005|Gus|-|-|-|Regular|0");
  EXPECT_EQ(customer("+6"), "<no row>");
  EXPECT_EQ(scalar("SELECT notes || '|' || reference || '|' || created_by || '|' || "
                   "transaction_date FROM customer_account_transactions ORDER BY id LIMIT 1"),
            "CSV Import|Opening Balance|1|" + today());
  EXPECT_EQ(scalar("SELECT alternate_mobile IS NULL FROM customers WHERE mobile = '+1'"), "1");
}

TEST_F(CustomerImportTest, ColumnsAndRefusals) {
  // "Name" wins over "Customer Name" wherever it stands.
  Json summary =
      net_ok("import_customers_csv",
             {{"csv_content", "Customer Name,Mobile,NAME\nwrong,+1,right\n"}, {"operator_id", 1}});
  EXPECT_EQ(summary["success_count"], 1);
  EXPECT_EQ(customer("+1"), "CUST-000001|right|-|-|-|Regular|0");

  EXPECT_EQ(import("Name,Mobile\n"),
            R"({"total_rows":0,"success_count":0,"skip_count":0,"error_count":0,)"
            R"("error_details":[]})");
  for (const char* csv : {"", "Name,Email\nx,y", "Mobile\n+1"}) {
    EXPECT_EQ(refuse("import_customers_csv", {{"csvContent", csv}, {"operatorId", 1}}),
              "CSV must contain a 'Name' column and a 'Mobile' column.")
        << csv;
  }
  // An operator that names no user fails each new customer with a balance.
  Json bad_operator =
      call("import_customers_csv",
           {{"csvContent", "Name,Mobile,Balance\nA,+8,5\nB,+9,0\n"}, {"operatorId", 999}});
  EXPECT_EQ(bad_operator["error_details"][0], "Row 2: Error — FOREIGN KEY constraint failed");
  EXPECT_EQ(bad_operator["success_count"], 1);
}

TEST(CsvReader, DialectRules) {
  auto table =
      read_csv_table("\xEF\xBB\xBF a ,\" b \"\r\n\n1,\"x\"\"y\",extra\r2\rlast,\"multi\nline\"");
  ASSERT_TRUE(table.ok());
  EXPECT_EQ(table->header, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(table->records.size(), 3u);
  EXPECT_EQ(table->records[0].fields, (std::vector<std::string>{"1", "x\"y", "extra"}));
  EXPECT_EQ(table->records[1].fields, (std::vector<std::string>{"2"}));
  EXPECT_EQ(table->records[2].fields, (std::vector<std::string>{"last", "multi\nline"}));
  EXPECT_EQ(table->records[1].field(1), nullptr);

  auto bad = read_csv_table("h\nok\n\xff\xfe,x\n");
  ASSERT_TRUE(bad.ok());
  EXPECT_EQ(bad->records[1].error, "invalid UTF-8 in field 0");
  EXPECT_EQ(read_csv_table("\xff\n").error().text, "CSV header error: invalid UTF-8 in field 0");
}

}  // namespace
}  // namespace qs::testing
