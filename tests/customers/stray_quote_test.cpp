// A stray double quote in either CSV import: the record it spoils is
// reported by its row, reading goes on after that record's end, and no
// record is ever made from lines inside one of its quoted cells.
#include <string>
#include <vector>

#include "catalogue/catalogue_fixture.h"
#include "core/csv_reader.h"

namespace qs::testing {
namespace {

// Builds the end of the message expected when a cell that must stay on one line holds a line
// break. The caller names the place in the form that follows "the", such as "Name" cell in its
// quotes, or "cell 3, past the header's columns," whose last comma closes the inserted phrase.
std::string over_lines(const std::string& where) {
  return "the " + where +
         " holds a line break: a double quote probably opens it by mistake and took the lines "
         "after it into the cell; write the cell on one line or close its quote";
}

class StrayQuoteTest : public CatalogueTest {
 protected:
  // Joins the matching names with '|' in id order, so one string shows which rows exist and their
  // order. GROUP_CONCAT over no rows gives NULL, which IFNULL turns into an empty string. Both
  // arguments are pasted into the SQL as they are, so `where` must be a complete condition; "1"
  // takes the whole table.
  std::string names(const std::string& table, const std::string& where) {
    return scalar("SELECT IFNULL(GROUP_CONCAT(name, '|'), '') FROM (SELECT name FROM " + table +
                  " WHERE " + where + " ORDER BY id)");
  }
};

// Each case gives both imports a text with the same kind of fault. Their row numbers differ by one
// for the same record: the customer import counts the header as row 1, the pricing import starts
// at the first record. Blank lines are not counted, so the case with two of them still reports
// rows 2 and 1.
TEST_F(StrayQuoteTest, TheSpoiledRecordIsReportedAndNoOtherIsLost) {
  // Both imports put this before the reader's own text; the customer import also writes "Error"
  // and a dash after the row number.
  const std::string unread = "Failed to read record: ";
  const std::string after_quote = unread + std::string(kTextAfterQuoteText);
  const struct {
    const char* name;
    std::string customers;  // header Name,Mobile(,...)
    std::vector<std::string> customer_messages;
    std::string pricing;  // header Code,Name,Wash
    std::vector<std::string> pricing_messages;
    // One list serves both imports, so a case must name its customers and its items alike. Names
    // such as Ghost or Cat stand on lines inside a quoted cell and must not turn up here.
    std::string imported;  // the names imported, in order, by both
  } cases[] = {
      {"text after a quote that closes lines later: those lines are the refused record's",
       "Name,Mobile\nA,m-1,\"oops\nB,m-2\n\"C\",m-3\nD,m-4\n",
       {"Row 2: Error \u2014 " + after_quote},
       "Code,Name,Wash\nA,A,\"oops\nB,B,2\n\"C\",C,3\nD,D,4\n",
       {"Row 1: " + after_quote},
       "D"},
      {"the same after blank lines, with CR LF",
       "Name,Mobile\r\n\r\n\r\nA,\"oops\r\nB,m-2\r\n\"C\"x,m-3\r\nD,m-4\r\n",
       {"Row 2: Error \u2014 " + after_quote},
       "Code,Name,Wash\r\n\r\n\r\nA,\"oops\r\nB,B,2\r\n\"C\"x,C,3\r\nD,D,4\r\n",
       {"Row 1: " + after_quote},
       "D"},
      {"a refused record's address over two lines is not read as records",
       "Name,Mobile,Address\n\"Ann\"x,m-1,\"Flat 1\nTower 2,m-2\",\nBob,m-3,Street\n",
       {"Row 2: Error \u2014 " + after_quote},
       "Item Code,Item Name,Wash\nP1,\"Pants\"x,\"Men\nP9,Ghost,Z\",4\nP2,Bob,3\n",
       {"Row 1: " + after_quote},
       "Bob"},
      {"the quote that closes a cell over two lines is followed by text",
       "Name,Mobile,Address\nAnn,m-1,\"Flat 1\nTower 2,m-2\"x\nBob,m-3,Street\n",
       {"Row 2: Error \u2014 " + after_quote},
       "Code,Name,Wash\nP1,Ann,\"1\nP9,Ghost,2\"x\nP2,Bob,3\n",
       {"Row 1: " + after_quote},
       "Bob"},
      {"two spoiled cells in one record, then a cell over two lines",
       "Name,Mobile,Address\n\"Ann\"x,\"m-1\"y,\"Flat 1\nTower 2,m-2\"\nBob,m-3,Street\n",
       {"Row 2: Error \u2014 " + after_quote},
       "Code,Name,Wash,Dry\nP1,\"Pants\"x,\"1\"y,\"2\nP9,Ghost,3\"\nP2,Bob,3\n",
       {"Row 1: " + after_quote},
       "Bob"},
      {"a refused record's later quote never closes: reading stops at its row",
       "Name,Mobile,Address\nAnn,m-1,\n\"Bob\"x,m-2,\"Flat 1\nCat,m-3,Street\n",
       {"Row 3: Error \u2014 " + unread + unterminated_quote_text(3)},
       "Code,Name,Wash\nA,Ann,1\nB,\"Bob\"x,\"2\nC,Cat,3\n",
       {"Row 2: " + unread + unterminated_quote_text(3)},
       "Ann"},
      {"a quote closed lines later, in a cell past the header's columns",
       "Name,Mobile\nA,m-1,\"oops\nB,m-2\nC\",m-3\nD,m-4\n",
       {"Row 2: Error \u2014 " + unread + over_lines("cell 3, past the header's columns,")},
       "Code,Name,Wash\nA,A,1,\"oops\nB,B,2\nC\",3\nD,D,4\n",
       {"Row 1: " + unread + over_lines("cell 4, past the header's columns,")},
       "D"},
      {"a name over two lines",
       "Name,Mobile\n\"A\nB\",m-1\nD,m-4\n",
       {"Row 2: Error \u2014 " + unread + over_lines("\"Name\" cell")},
       "Code,Name,Wash\nA,\"A\nB\",1\nD,D,4\n",
       {"Row 1: " + unread + over_lines("\"Name\" cell")},
       "D"},
      {"a mobile or a code over two lines",
       "Name,Mobile\nA,\"m-1\nB\"\nD,m-4\n",
       {"Row 2: Error \u2014 " + unread + over_lines("\"Mobile\" cell")},
       "Code,Name,Wash\n\"A\nB\",A,1\nD,D,4\n",
       {"Row 1: " + unread + over_lines("\"Code\" cell")},
       "D"},
      {"an amount over two lines",
       "Name,Mobile,Balance\nA,m-1,\"5\n6\"\nD,m-4,1\n",
       {"Row 2: Error \u2014 " + unread + over_lines("\"Balance\" cell")},
       "Code,Name,Wash\nA,A,\"5\n6\"\nD,D,4\n",
       {"Row 1: " + unread + over_lines("\"Wash\" cell")},
       "D"},
      {"an address may span lines; a quote inside an unquoted cell refuses its record",
       "Name,Mobile,Address\nSize 5\",m-1,\"Flat 1\nMarina\"\nD,m-4,\"Flat 1\nMarina\"\n",
       {"Row 2: Error \u2014 " + unread + std::string(kQuoteInsideText)},
       "Code,Name,Wash\nA,Size 5\",1\nD,D,4\n",
       {"Row 1: " + unread + std::string(kQuoteInsideText)},
       "D"},
  };
  // Customers stay in the table from case to case, so the number keeps their mobiles apart. The
  // hyphen ends the prefix: 'k1-%' does not match "k10-1".
  int case_number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case's customers get mobiles of their own.
    const std::string prefix = "k" + std::to_string(++case_number) + "-";
    std::string customers = c.customers;
    // Turns "m-1" into "k1-1" in the first case. The search resumes at the replaced spot, which is
    // enough because the new prefix never contains "m-". Mobiles inside a quoted cell are renamed
    // too, so a record wrongly made from such a line would be found by the query below.
    for (std::size_t at = 0; (at = customers.find("m-", at)) != std::string::npos;) {
      customers.replace(at, 2, prefix);
    }
    const Json cust = call("import_customers_csv", {{"csvContent", customers}, {"operatorId", 1}});
    // The whole list is compared, so a second message for the same record, or one for a line
    // inside its cell, fails the case as well.
    EXPECT_EQ(cust["error_details"].get<std::vector<std::string>>(), c.customer_messages);
    EXPECT_EQ(names("customers", "mobile LIKE '" + prefix + "%'"), c.imported);
    const Json price = call("import_pricing_csv", {{"csvContent", c.pricing}, {"operatorId", 1}});
    EXPECT_EQ(price["error_details"].get<std::vector<std::string>>(), c.pricing_messages);
    // No condition narrows the items, so the table must hold nothing but what this case imported;
    // the deletes below see to that for the next case.
    EXPECT_EQ(names("items", "1"), c.imported);
    // Prices point to items, so they go first. The cases use codes such as A, D and P2 again, and
    // rows left over would mix into the next result.
    sql("DELETE FROM item_service_prices");
    sql("DELETE FROM items");
  }
}

// The reader alone: which records a stray quote spoils, and where reading
// goes on.
TEST(CsvReader, StrayQuotes) {
  // A record shown as one of these marks is a refused one, so no good record in the cases may
  // consist of just that character.
  const std::string bad = "!";     // stands for kTextAfterQuoteText below
  const std::string open = "?";    // stands for unterminated_quote_text(2)
  const std::string inside = "~";  // stands for kQuoteInsideText
  const struct {
    std::string text;                  // after the header line "h"
    std::vector<std::string> records;  // fields joined with '|', or "!" for the refused
  } cases[] = {
      {"\"a\"x,b\nc,d\n", {bad, "c|d"}},
      {"\"a\" ,b\nc\n", {bad, "c"}},
      {"5\",b\"\"\nc\n", {inside, "c"}},
      {" \"a\",b\nc\n", {inside, "c"}},
      {"A,\"oops\nB\n\"C\",m\nD\n", {bad, "D"}},
      {"\"a\"x,\"b\nc\",d\ne\n", {bad, "e"}},
      {"\"a\"x,\"b\"\"\nc\"\"\",d\r\ne\n", {bad, "e"}},
      {"\"a\"x,b\"c\nd\n", {bad, "d"}},
      {"\"a\"x,\"b\nc\n", {open}},
      {"A,\"x\"\"y\"z\nB\n", {bad, "B"}},
      {"\n \n\"a\"b\r\nc\r\n", {bad, "c"}},
      {"\"a\"b", {bad}},
  };
  // In the case where "a"x is followed by "b, a line break and c",d the first cell already spoils
  // the record, yet the later quoted cell is still followed to its end, so reading resumes at e. A
  // quote in the middle of an unquoted cell opens nothing: after b"c the record ends with its
  // line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto table = read_csv_table("h\n" + c.text);
    // A spoiled record does not fail the read; it carries its own error and the table is still
    // returned.
    ASSERT_TRUE(table.ok()) << table.error().text;
    std::vector<std::string> got;
    for (const CsvRecord& record : table->records) {
      std::string fields;
      for (const std::string& f : record.fields) fields += (fields.empty() ? "" : "|") + f;
      // An error text other than the three known ones is shown as it is, so a failure prints the
      // message itself; without an error the joined fields are taken.
      got.push_back(record.error == kTextAfterQuoteText          ? bad
                    : record.error == unterminated_quote_text(2) ? open
                    : record.error == kQuoteInsideText           ? inside
                                                                 : record.error.value_or(fields));
    }
    EXPECT_EQ(got, c.records);
  }
  // A stray quote in the header fails the whole read, since without column names no record could
  // be understood.
  EXPECT_EQ(read_csv_table("a,\"b\"c\nd").error().text,
            "CSV header error: " + std::string(kTextAfterQuoteText));
}

}  // namespace
}  // namespace qs::testing
