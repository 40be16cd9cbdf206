// The pages of the reports that answer a row per order, payment or task:
// each page is the whole report's slice at its window, on both doors, with
// the count and sums of everything the filters find.
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/csv_text.h"
#include "reports_fixture.h"
#include "support/page_csv.h"
#include "support/temp_dir.h"

namespace qs::testing {
namespace {

// Checks that each paged report returns exactly the matching slice of its whole report, with the
// count and sums taken over everything the filters find. PagedReport pairs a page command with its
// whole one, and paged_reports() lists the pairs with their filters; the tests loop over that
// list, so a report added there is covered by all the page tests. SetUp stores orders, payments
// and tasks with awkward dates so that ranges and ties are really exercised. The last test applies
// the same idea to exports, comparing each written file with CSV built from the whole report's
// rows.
struct PagedReport {
  const char* page;
  const char* whole;
  // Each figure of the page beside the row field it sums.
  std::vector<std::pair<const char*, const char*>> sums;
  std::vector<Json> filters;
};

class ReportPagesTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    const int64_t amal = add_customer("Amal", "0501");
    const int64_t bilal = add_customer("Bilal", "0502");
    const int64_t driver = add_user("Dina", "DRIVER");
    // Two orders share each date, so the pages rely on the id to break ties.
    const char* dates[] = {"2024-05-01", "2024-05-01", "2024-05-02", "2024-05-03",
                           "2024-05-03", "2024-05-04", "2024-05-04"};
    const char* statuses[] = {"RECEIVED", "CANCELLED", "READY",   "RECEIVED",
                              "READY",    "COMPLETED", "RECEIVED"};
    for (int i = 0; i < 7; ++i) {
      // Even rows belong to Amal and odd ones to Bilal, with totals from 1000 to 7000, so a row on
      // the wrong page shows up by its amount.
      const int64_t order = add_order(i % 2 ? bilal : amal, dates[i], 1000 * (i + 1), statuses[i]);
      // Row 3 gets only the Suit line and rows 0 and 6 get both, so quantities need summing: row 0
      // has 1 + 2 = 3 items and row 6 has 7 + 2 = 9.
      if (i != 3) add_line(order, "Shirt", "Wash", i + 1, 100);
      if (i % 3 == 0) add_line(order, "Suit", "Press", 2, 500);
      add_payment(order, dates[i], 100 * (i + 1), i % 2 ? "CARD" : "CASH");
      // The reference goes into the statement as raw SQL, so text needs its own quotes inside the
      // string.
      if (i == 2) add_payment(order, "2024-05-02T23:15:00+00:00", 50, "CASH", "'R-1'");
      // A voided payment beside a valid one on the same order and day: page and whole report must
      // treat it alike.
      if (i == 4) add_payment(order, dates[i], 70, "CASH", "NULL", true);
      // Task dates run backwards against the order dates, so the first order's task is on 4 May
      // and a filter on the wrong date finds other rows. Every second task has no driver.
      sql("INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, status, "
          "assigned_to, created_at, updated_at) VALUES (" +
          std::to_string(order) + ", " + std::to_string(amal) + ", '" +
          (i % 2 ? "PICKUP" : "DELIVERY") + "', '" + dates[6 - i] + "', 'SCHEDULED', " +
          (i % 2 ? std::to_string(driver) : "NULL") + ", 't', 't')");
    }
    // Orders in the months around May and a year on, with stored dates that
    // are not plain days (a month alone, a time with an offset that falls on
    // another calendar day, no date at all), so that a range meets whole
    // months and the days of the months at its ends.
    const struct {
      const char* ordered;
      // The payment at 23:30 on 30 April with offset -05:00 is 04:30 UTC on 1 May, and "someday"
      // is no date at all.
      const char* paid;
    } kAround[] = {{"2024-03-30", "2024-03-30"}, {"2024-04-15", "2024-04-30T23:30:00-05:00"},
                   {"2024-04", "2024-04"},       {"2024-06-01", "2024-06-01 10:00:00"},
                   {"2024-06-30", "someday"},    {"2025-01-05", "2025-01-05"}};
    for (int i = 0; i < 6; ++i) {
      const int64_t order =
          add_order(i % 2 ? amal : bilal, kAround[i].ordered, 500 + i, statuses[i]);
      add_line(order, "Shirt", "Wash", i + 2, 100);
      add_payment(order, kAround[i].paid, 10 + i);
    }
    // Each column is a different multiple of the id, so a page that sums the wrong one gets a
    // different total.
    sql("UPDATE orders SET priority_surcharge_amount = id, discount_amount = 2 * id, tax_amount "
        "= 3 * id, delivery_charge = 4 * id");
  }
};

// The ranges cover no limits, empty limits, one open end, a single day, ends in reverse order and
// spans over several months. From 31 March to 1 June, for instance, takes in all of April and May
// plus one day at either end. The last start begins with a NUL byte, so its length is given
// explicitly; read as a C string it would be empty.
const std::vector<Json> kRanges = {
    Json::object(),
    {{"startDate", ""}, {"endDate", ""}},
    {{"startDate", "2024-05-02"}, {"endDate", "2024-05-03"}},
    {{"startDate", "2024-05-02"}, {"endDate", "2024-05-02"}},
    {{"startDate", "2024-05-03"}},
    {{"endDate", "2024-05-01"}},
    {{"startDate", "2024-05-04"}, {"endDate", "2024-05-01"}},
    {{"startDate", "2024-03-31"}, {"endDate", "2024-06-01"}},
    {{"startDate", "2024-04"}, {"endDate", "2024-06"}},
    {{"startDate", "2024-04-16"}},
    {{"endDate", "2024-06-30"}},
    {{"startDate", "2024-04-16"}, {"endDate", "2024-04-14"}},
    {{"startDate", "2024-03-30"}, {"endDate", "2025-01-05"}},
    {{"startDate", "2024-05-01"}, {"endDate", "2024-07-01"}},
    {{"startDate", std::string("\0x", 2)}, {"endDate", "2024-05-02"}},
};

std::vector<PagedReport> paged_reports() {
  // Only the orders report is tried with a status, so it gets its own copy of the ranges. Each
  // status is added alone and with a start date, to test the two filters together as well.
  std::vector<Json> orders_filters = kRanges;
  for (const char* status : {"ALL", "READY", "all", ""}) {
    orders_filters.push_back({{"status", status}});
    orders_filters.push_back({{"status", status}, {"startDate", "2024-05-02"}});
  }
  return {
      {"get_report_sales_page",
       "get_report_sales",
       {{"subtotal", "subtotal"},
        {"surcharge_amount", "surcharge_amount"},
        {"discount_amount", "discount_amount"},
        {"tax_amount", "tax_amount"},
        {"delivery_charge", "delivery_charge"},
        {"grand_total", "grand_total"}},
       kRanges},
      {"get_report_collections_page",
       "get_report_collections",
       {{"total_cents", "amount_cents"}},
       kRanges},
      {"get_report_orders_page",
       "get_report_orders",
       {{"total_items", "total_items"}},
       orders_filters},
      {"get_report_logistics_page", "get_report_logistics", {}, kRanges},
  };
}

TEST_F(ReportPagesTest, PagesAreSlicesOfTheWholeReportWithItsTotals) {
  for (const PagedReport& report : paged_reports()) {
    for (const Json& filter : report.filters) {
      const Json whole = both(report.whole, filter);
      // The count and sums come from the whole report's rows, never from the page, and do not
      // depend on the window.
      Json expected_totals = {{"total", whole.size()}};
      for (const auto& [figure, field] : report.sums) {
        int64_t sum = 0;
        for (const Json& row : whole) sum += row[field].get<int64_t>();
        expected_totals[figure] = sum;
      }
      // The windows include one that starts in the middle of a page (3 from row 1) and one beyond
      // the last row (2 from row 50), where the rows are empty but the totals must still be
      // complete.
      for (const auto& [limit, offset] : {std::pair{2, 0}, std::pair{2, 2}, std::pair{3, 1},
                                          std::pair{1000, 0}, std::pair{2, 50}}) {
        Json expected = {{"rows", slice(whole, limit, offset)}};
        expected.update(expected_totals);
        EXPECT_EQ(both(report.page, windowed(filter, limit, offset)), expected)
            << report.page << " " << filter.dump() << " " << limit << "/" << offset;
      }
      // Page after page, as the screen scrolls, until the count is reached.
      Json joined = Json::array();
      // The loop stops at the first empty page, not at the total: 7 rows are read at offsets 0, 2,
      // 4 and 6, and offset 8 ends it. It therefore needs a window past the end to come back
      // empty.
      for (int64_t offset = 0;; offset += 2) {
        const Json page = call(report.page, windowed(filter, 2, offset));
        if (page["rows"].empty()) break;
        for (const Json& row : page["rows"]) joined.push_back(row);
      }
      EXPECT_EQ(joined, whole) << report.page << " " << filter.dump();
    }
  }
}

TEST_F(ReportPagesTest, BadWindowsAreRefusedWithTheirReason) {
  for (const PagedReport& report : paged_reports()) {
    // 0 and 1001 lie just outside the allowed limits; 1000 itself is accepted in the slices test
    // above.
    for (const auto& [limit, offset, text] : std::vector<std::tuple<int64_t, int64_t, std::string>>{
             {0, 0, "Page limit must be from 1 to 1000"},
             {-1, 0, "Page limit must be from 1 to 1000"},
             {1001, 0, "Page limit must be from 1 to 1000"},
             {10, -1, "Page offset must not be negative"}}) {
      EXPECT_EQ(refuse(report.page, {{"limit", limit}, {"offset", offset}}), text) << report.page;
      const auto reply = net(report.page, {{"limit", limit}, {"offset", offset}});
      EXPECT_EQ(reply.body, text) << report.page;
    }
    // The window is required on both doors.
    EXPECT_TRUE(invoke(report.page, {{"limit", 10}}).refused()) << report.page;
    EXPECT_EQ(net(report.page, {{"limit", 10}}).status, 400) << report.page;
  }
}

TEST_F(ReportPagesTest, PagesAreOpenToWhoeverMayReadTheReport) {
  const NetworkCaller till = signed_in(1, "CASHIER");
  for (const PagedReport& report : paged_reports()) {
    EXPECT_EQ(net(report.page, {{"limit", 5}, {"offset", 0}}, till).status, 200) << report.page;
    // Compared with the whole report's status instead of a fixed number, so the page must follow
    // whatever rule that report has.
    EXPECT_EQ(net(report.page, {{"limit", 5}, {"offset", 0}}, signed_out()).status,
              net(report.whole, Json::object(), signed_out()).status)
        << report.page;
  }
}

// A report's export written by the program equals the page's CSV of the
// whole report's rows under the same filters (ui/reports/reportCsv.ts: the
// first row's keys as headers, money keys in units with two decimals, other
// numbers as they stand, null empty), for every report that lists rows; a
// filter with no row writes nothing.
TEST_F(ReportPagesTest, EveryReportExportIsThePagesCsvOfTheWholeReport) {
  // These texts start with characters a spreadsheet reads as a formula, and some hold commas and
  // quotes, so the export must treat such cells just as page_csv does. The order is READY on 2
  // May, which puts it inside the date and status filters below.
  const int64_t odd = add_customer("=HYPERLINK(\"x\")", "+971 50 123 4567");
  const int64_t order = add_order(odd, "2024-05-02", 900, "READY", 0, "'-2024-05-09'");
  add_line(order, "Shirt", "Wash", 1, 900);
  add_line(order, "-Coat,\"long\"", "@Dry", 3, 1200);
  add_payment(order, "2024-05-02", 45, "@CARD", "'-R,\"2\"'");
  // One valid and one void expense, with NULLs in different columns, so empty cells occur beside
  // filled ones.
  sql("INSERT INTO expenses (expense_date, category_id, description, amount, payment_method, "
      "reference, is_void, created_at, updated_at) VALUES ('2024-05-02', 1, '=SUM(A1)', 1250, "
      "'CASH', NULL, 0, 't', 't'), ('2024-05-03', 2, NULL, 75, '+BANK', '-7', 1, 't', 't')");
  struct Export {
    const char* report;
    const char* whole;
    // The filters the whole report takes; a statement needs its customer.
    std::set<std::string> takes;
    // Fields held in cents that the CSV shows in units; a name left out here would be expected as
    // a bare integer.
    std::set<std::string> money;
  };
  const std::set<std::string> range = {"startDate", "endDate"};
  const std::vector<Export> exports = {
      {"sales",
       "get_report_sales",
       range,
       {"subtotal", "surcharge_amount", "discount_amount", "tax_amount", "delivery_charge",
        "grand_total"}},
      {"collections", "get_report_collections", range, {"amount_cents"}},
      {"orders", "get_report_orders", {"startDate", "endDate", "status"}, {}},
      {"outstanding",
       "get_report_outstanding",
       {},
       {"total_amount", "total_paid", "outstanding_balance"}},
      {"customer_activity",
       "get_report_customer_activity",
       {},
       {"total_spend", "average_order_value"}},
      {"customer_statement",
       "get_report_customer_statement",
       {"customerId"},
       {"debit", "credit", "running_balance"}},
      {"item_popularity", "get_report_item_popularity", range, {"total_revenue"}},
      {"logistics", "get_report_logistics", range, {}},
      {"expense", "get_report_expense", range, {"amount"}},
  };
  const std::vector<Json> filters = {
      Json::object(),
      {{"startDate", "2024-05-02"}, {"endDate", "2024-05-03"}},
      {{"startDate", "2024-05-02"}, {"status", "READY"}},
      {{"startDate", "2024-05-04"}, {"endDate", "2024-05-01"}},
      {{"customerId", odd}},
      {{"customerId", 999}},
  };
  TempDir out;
  int n = 0;
  for (const Export& e : exports) {
    for (const Json& f : filters) {
      const std::string where = std::string(e.report) + " " + f.dump();
      Json whole_args = Json::object();
      for (const auto& [key, value] : f.items()) {
        // The whole report gets only the filters it takes, while the export gets them all. Sales
        // with a status must therefore export the same rows as sales without one.
        if (e.takes.contains(key)) whole_args[key] = value;
      }
      // Runs the statement only with a customer and the other reports only without, so the
      // statement gets two of these filters and each other report four.
      if (e.takes.contains("customerId") != f.contains("customerId")) continue;
      Json args = f;
      args["report"] = e.report;
      // A fresh name for each case, so a file left by an earlier one cannot pass for this one's
      // output.
      const std::filesystem::path file = out.path() / (std::to_string(++n) + ".csv");
      args["path"] = file.string();
      const Json rows = call(e.whole, whole_args);
      if (rows.empty()) {
        EXPECT_EQ(refuse("export_report_csv", args), "No report data available to export.")
            << where;
        EXPECT_FALSE(std::filesystem::exists(file)) << where;
        continue;
      }
      // The first line holds the headers, in the order the first row carries its keys. Every later
      // row is read by those keys, so it must have them too.
      std::vector<std::vector<std::string>> lines(1);
      for (const auto& [key, value] : rows[0].items()) lines[0].push_back(key);
      for (const Json& row : rows) {
        std::vector<std::string>& cells = lines.emplace_back();
        for (const std::string& key : lines[0]) {
          const Json& v = row[key];
          // Null is tested before money, since an empty amount has no integer to read. A money
          // value of 1250 becomes 12.50, while a quantity of 3 stays 3.
          cells.push_back(v.is_null()             ? ""
                          : v.is_string()         ? v.get<std::string>()
                          : e.money.contains(key) ? cents_decimal_text(v.get<int64_t>())
                                                  : v.dump());
        }
      }
      EXPECT_TRUE(call("export_report_csv", args).is_null()) << where;
      EXPECT_EQ(file_text(file), page_csv(lines)) << where;
    }
  }
  // Both calls below are refused, one for an unknown report and one for a missing customer, and
  // neither may leave a file at this path.
  const std::string x = (out.path() / "x").string();
  EXPECT_EQ(refuse("export_report_csv", {{"report", "profit_loss"}, {"path", x}}),
            "Unknown report: profit_loss");
  EXPECT_EQ(refuse("export_report_csv", {{"report", "customer_statement"}, {"path", x}}),
            "Please select a customer first.");
  EXPECT_FALSE(std::filesystem::exists(x));
}

}  // namespace
}  // namespace qs::testing
