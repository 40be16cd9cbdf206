// import_customers_csv through both doors, and the CSV reader's rules.
#include "customers/customer_import.h"
#include "core/csv_reader.h"
#include "core/import_summary.h"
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
  // The code the third new customer would take is taken already: that row
  // fails alone and gives its code step back.
  sql("INSERT INTO customers (customer_code, name, mobile, created_at, updated_at) VALUES "
      "('CUST-000003', 'Squatter', '+9', 't', 't')");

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
      "Amal Again,+1,,,VIP,1e2,+78\n");
  // A balance cell that is present but not an amount is an error of its row
  // (cents beyond 64 bits included), never a quiet 0.
  EXPECT_EQ(
      summary,
      R"({"total_rows":9,"success_count":4,"skip_count":1,"error_count":4,)"
      R"("error_details":["Row 3: Skipped — name or mobile empty",)"
      R"("Row 6: Error — the opening balance \"abc\" is not an amount; write it like 1250.00",)"
      R"("Row 7: Error — UNIQUE constraint failed: customers.customer_code",)"
      R"("Row 8: Error — the opening balance \"9e300\" is not an amount; write it like 1250.00",)"
      R"("Row 9: Error — the opening balance \"inf\" is not an amount; write it like 1250.00"]})");
  EXPECT_EQ(customer("+1"), "CUST-000001|Amal Again|-|-|-|VIP|25000");
  EXPECT_EQ(customer("+3"), "C-Old|New, Old|-|-|-|Corporate|0");
  EXPECT_EQ(customer("+4"), "CUST-000002|Dana|-|-|-|Regular|-4000");
  for (const std::string& mobile :
       {std::string("+5"), walkin_mobile, std::string("+7"), std::string("+6")}) {
    EXPECT_EQ(customer(mobile), "<no row>") << mobile;
  }
  EXPECT_EQ(scalar("SELECT notes || '|' || reference || '|' || created_by || '|' || "
                   "transaction_date FROM customer_account_transactions ORDER BY id LIMIT 1"),
            "CSV Import|Opening Balance|1|" + today());
  // The sample template's "Alternate Mobile" column is read.
  EXPECT_EQ(scalar("SELECT alternate_mobile FROM customers WHERE mobile = '+1'"), "+78");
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

TEST_F(CustomerImportTest, RecordsThatCannotBeUsedAreReportedByRowAndWriteNothing) {
  // A quote that never closes: Ali is imported, the rest is reported, not
  // swallowed.
  EXPECT_EQ(import("Name,Mobile\r\nAli,0501\r\n\"Bob,0502\r\nCy,0503\r\n"),
            R"({"total_rows":2,"success_count":1,"skip_count":0,"error_count":1,)"
            R"("error_details":["Row 3: Error — Failed to read record: )" +
                unterminated_quote_text(3) + R"("]})");
  EXPECT_EQ(count("customers WHERE is_system = 0"), 1);

  const std::string longest(kMaxImportedNameChars, 'x');
  const std::string too_long = std::string(kMaxImportedNameChars - 1, 'x') + "\u00e9\u00e9";
  // Straight to the import, in the command runner's unit of work: invalid
  // UTF-8 cannot travel in the page's JSON.
  auto conn = open();
  auto unit = db::Transaction::begin(conn, db::Transaction::Mode::kImmediate);
  ASSERT_TRUE(unit.ok());
  const auto summary = customers::import_customers_csv(
      conn,
      "Name,Mobile,Opening Balance\n\xff,+21,\n" + longest + ",+22,\n" + too_long +
          ",+23,\nSpread,+24,\"1,250.00\"\nCoded,+25,AED 300\n",
      1);
  ASSERT_TRUE(summary.ok());
  ASSERT_TRUE(unit->commit().ok());
  EXPECT_EQ(summary->error_details,
            (std::vector<std::string>{
                "Row 2: Error \u2014 Failed to read record: invalid UTF-8 in field 0",
                "Row 4: Error \u2014 the name is longer than 200 characters"}));
  EXPECT_EQ(summary->success_count, 3);
  EXPECT_EQ(customer("+22").substr(0, 12), "CUST-000002|");
  EXPECT_EQ(customer("+23"), "<no row>");
  EXPECT_EQ(customer("+24"), "CUST-000003|Spread|-|-|-|Regular|125000");
  EXPECT_EQ(customer("+25"), "CUST-000004|Coded|-|-|-|Regular|30000");
}

// An unquoted decimal comma in the opening balance puts its decimals past
// the header: the record writes nothing and its row says why.
TEST_F(CustomerImportTest, TextPastTheHeaderIsReportedAndWritesNothing) {
  EXPECT_EQ(import("Name,Mobile,Opening Balance\nAli,0501,12,5\nBea,0502,12,\n"),
            R"({"total_rows":2,"success_count":1,"skip_count":0,"error_count":1,)"
            R"("error_details":["Row 2: Error — Failed to read record: cell 4 (\"5\") stands )"
            R"(past the header's columns: a comma inside a cell that is not in double quotes )"
            R"(moves the cells after it one column on, so nothing of this record was imported; )"
            R"(write amounts like 12.50 and put a cell that holds a comma in double quotes"]})");
  EXPECT_EQ(customer("0501"), "<no row>");
  EXPECT_EQ(customer("0502"), "CUST-000001|Bea|-|-|-|Regular|1200");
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

  // An open quote takes the rest of the text: that record is refused, and
  // the ones before it stand.
  auto open_quote = read_csv_table("h\nok\n\"never closed,x\nmore\n");
  ASSERT_TRUE(open_quote.ok());
  ASSERT_EQ(open_quote->records.size(), 2u);
  EXPECT_EQ(open_quote->records[0].fields, std::vector<std::string>{"ok"});
  EXPECT_EQ(open_quote->records[1].error, unterminated_quote_text(3));
  EXPECT_EQ(read_csv_table("a,\"b\nc").error().text,
            "CSV header error: " + unterminated_quote_text(1));
}

}  // namespace
}  // namespace qs::testing
