// A filtered whole list reads what its filter answers and not the shop's
// history: every whole list is asked each of its filters on a shop of a
// month, and again once many more days surround that month. Its answer stays
// the same, and the virtual-machine steps of every statement the call ran
// (sqlite3_stmt_status, SQLITE_STMTSTATUS_VM_STEP) stay as they were. Each
// answer is also the unfiltered list with the rows the filter leaves out
// taken away, in the same order.
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "reports/report_page.h"
#include "reports_fixture.h"

namespace qs::testing {
namespace {

// The steps of the statements run while counting is on, on every
// connection opened in this process (the doors open their own).
std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_steps{0};

// A statement's steps since they were last read, each time it ends a run.
int add_steps(unsigned, void*, void* stmt, void*) {
  const int steps =
      sqlite3_stmt_status(static_cast<sqlite3_stmt*>(stmt), SQLITE_STMTSTATUS_VM_STEP, 1);
  if (g_counting) g_steps += steps;
  return 0;
}

int trace_connection(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, add_steps, nullptr);
  return SQLITE_OK;
}

using EntryPoint = void (*)();
// SQLite takes an extension's entry point as a plain function pointer and
// calls it with the connection's arguments.
EntryPoint trace_entry() { return reinterpret_cast<EntryPoint>(&trace_connection); }

constexpr const char* kDay = "2026-03-15";

// One filter of one whole list, and the rows of the unfiltered list it
// keeps.
struct Asked {
  std::string list;
  std::string filter_kind;
  Json args;
  std::function<bool(const Json&)> keeps;
};

bool on_day(const Json& row, const char* key) { return row[key] == kDay; }
bool in_week(const Json& row, const char* key) {
  const std::string date = row[key].get<std::string>().substr(0, 10);
  return date >= "2026-03-12" && date <= "2026-03-18";
}

bool in_month(const Json& row, const char* key) {
  return row[key].get<std::string>().starts_with("2026-03");
}

// `zed`: the customer whose order, payment, task and expense category
// are the day's alone.
std::vector<Asked> every_whole_list_and_filter(int64_t zed, int64_t zed_order,
                                               int64_t zed_category) {
  const Json day = {{"startDate", kDay}, {"endDate", kDay}};
  const Json week = {{"startDate", "2026-03-12"}, {"endDate", "2026-03-18"}};
  const Json month = {{"startDate", "2026-03-01"}, {"endDate", "2026-03-31"}};
  auto with = [](Json args, const char* key, Json value) {
    args[key] = std::move(value);
    return args;
  };
  auto dated = [](const char* key) { return [key](const Json& row) { return on_day(row, key); }; };
  auto weekly = [](const char* key) {
    return [key](const Json& row) { return in_week(row, key); };
  };
  auto monthly = [](const char* key) {
    return [key](const Json& row) { return in_month(row, key); };
  };
  auto is_zed = [](const Json& row) { return row["customer_name"] == "Zed Target"; };
  return {
      {"list_payments", "a month", month, monthly("payment_date")},
      {"get_report_sales", "a month", month, monthly("order_date")},
      {"get_report_collections", "a month", month, monthly("payment_date")},
      {"list_expenses",
       "a category",
       {{"categoryId", zed_category}},
       [zed_category](const Json& r) { return r["category_id"] == zed_category; }},
      {"list_all_pickup_delivery", "an order", {{"orderId", zed_order}}, is_zed},
      {"get_report_customer_statement",
       "a customer",
       {{"customerId", zed}},
       [](const Json&) { return true; }},
      {"list_payments", "a day", day, dated("payment_date")},
      {"list_payments", "a week", week, weekly("payment_date")},
      {"list_payments", "a day and a method", with(day, "method", "CARD"),
       [](const Json& r) { return on_day(r, "payment_date") && r["payment_method"] == "CARD"; }},
      {"list_payments",
       "a method no one used",
       {{"method", "CHEQUE"}},
       [](const Json&) { return false; }},
      {"list_payments",
       "a rare method",
       {{"method", "BANK_TRANSFER"}},
       [](const Json& r) { return r["payment_method"] == "BANK_TRANSFER"; }},
      {"list_payments", "a search", {{"search", "Zed"}}, is_zed},
      {"list_payments", "a search and a day", with(day, "search", "Zed"), is_zed},
      {"list_expenses", "a day", day, dated("expense_date")},
      {"list_expenses", "a week", week, weekly("expense_date")},
      {"list_all_pickup_delivery", "a day", day, dated("scheduled_date")},
      {"list_all_pickup_delivery", "a week", week, weekly("scheduled_date")},
      {"list_all_pickup_delivery", "a day and a type", with(day, "typeFilter", "DELIVERY"),
       [](const Json& r) { return on_day(r, "scheduled_date") && r["type"] == "DELIVERY"; }},
      {"get_report_sales", "a day", day, dated("order_date")},
      {"get_report_sales", "a week", week, weekly("order_date")},
      {"get_report_collections", "a day", day, dated("payment_date")},
      {"get_report_collections", "a week", week, weekly("payment_date")},
      {"get_report_orders", "a day", with(day, "status", "ALL"), dated("order_date")},
      {"get_report_orders", "a week", with(week, "status", "ALL"), weekly("order_date")},
      {"get_report_orders", "a day and a status", with(day, "status", "READY"),
       [](const Json& r) { return on_day(r, "order_date") && r["status"] == "READY"; }},
      {"get_report_orders",
       "a status no order has",
       {{"status", "CANCELLED"}},
       [](const Json&) { return false; }},
      {"get_report_logistics", "a day", day, dated("scheduled_date")},
      {"get_report_logistics", "a week", week, weekly("scheduled_date")},
      {"get_report_expense", "a day", day, dated("expense_date")},
      {"get_report_expense", "a week", week, weekly("expense_date")},
  };
}

class WholeListStepsTest : public ReportsTest {
 protected:
  static void SetUpTestSuite() { sqlite3_auto_extension(trace_entry()); }
  static void TearDownTestSuite() { sqlite3_cancel_auto_extension(trace_entry()); }

  void SetUp() override {
    ReportsTest::SetUp();
    set_today(std::chrono::year{2026} / 3 / 20);
    sql("INSERT INTO expense_categories (name) VALUES ('Steps Rent')");
    for (int c = 0; c < 10; ++c)
      add_customer("Customer " + std::to_string(c), "050" + std::to_string(c));
    zed_ = add_customer("Zed Target", "0599");
  }

  // Three orders on each day `from` to `to` days after kDay, each with a
  // payment (cash, card and cash), a task and an expense. The day itself
  // also gets Zed's order with a payment by bank transfer.
  void add_days(int from, int to) {
    const std::string days = "WITH RECURSIVE d(n) AS (SELECT " + std::to_string(from) +
                             " UNION ALL SELECT n + 1 FROM d WHERE n < " + std::to_string(to) +
                             "), k(j) AS (VALUES (0), (1), (2)) ";
    const std::string date = "date('" + std::string(kDay) + "', n || ' days')";
    sql(days +
        "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, subtotal, "
        "grand_total, amount_paid, payment_status, status, created_by, created_at, updated_at) "
        "SELECT 'ORD-' || (n + 1000) || '-' || j, (SELECT id FROM customers WHERE name = "
        "'Customer ' || ((n + 1000 + j) % 10)), " +
        date + ", " + date +
        " || 'T10:0' || j || ':00+00:00', 1000, 1000, 1000, 'PAID', "
        "CASE j WHEN 1 THEN 'READY' ELSE 'RECEIVED' END, 1, 't', 't' FROM d, k");
    sql("INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, amount, "
        "payment_method, created_at) SELECT id, customer_id, order_date, order_timestamp, 1000, "
        "CASE WHEN order_number LIKE '%-1' THEN 'CARD' ELSE 'CASH' END, 't' FROM orders WHERE id "
        "NOT IN (SELECT order_id FROM payments)");
    sql("INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, status, "
        "created_at, updated_at) SELECT id, customer_id, CASE WHEN order_number LIKE '%-2' THEN "
        "'DELIVERY' ELSE 'PICKUP' END, order_date, 'SCHEDULED', 't', 't' FROM orders WHERE id "
        "NOT IN (SELECT order_id FROM pickup_delivery)");
    sql(days +
        "INSERT INTO expenses (expense_date, category_id, description, amount, payment_method, "
        "created_by, created_at, updated_at) SELECT " +
        date +
        ", (SELECT id FROM expense_categories WHERE name = 'Steps Rent'), 'rent', 500, 'CASH', 1, "
        "'t', 't' FROM d, k");
  }

  // `per_day` orders, each paid in cash, on each day `from` to `to` days
  // after kDay.
  void add_paid_orders(int from, int to, int per_day) {
    sql("WITH RECURSIVE d(n) AS (SELECT " + std::to_string(from) +
        " UNION ALL SELECT n + 1 FROM d WHERE n < " + std::to_string(to) +
        "), k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < " +
        std::to_string(per_day - 1) +
        ") INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, subtotal, "
        "grand_total, amount_paid, payment_status, status, created_by, created_at, updated_at) "
        "SELECT 'PAID-' || (n + 100000) || '-' || j, 1, date('" +
        std::string(kDay) + "', n || ' days'), date('" + kDay +
        "', n || ' days') || 'T12:00:00+00:00', 1000, 1000, 1000, 'PAID', 'COMPLETED', 1, 't', "
        "'t' FROM d, k");
    sql("INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, amount, "
        "payment_method, created_at) SELECT id, customer_id, order_date, order_timestamp, 1000, "
        "'CASH', 't' FROM orders WHERE id NOT IN (SELECT order_id FROM payments)");
  }

  void add_zed() {
    const int64_t order = add_order(zed_, kDay, 2000);
    sql("INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, amount, "
        "payment_method, created_at) VALUES (" +
        std::to_string(order) + ", " + std::to_string(zed_) + ", '" + kDay +
        "', '2026-03-15T11:00:00+00:00', 2000, 'BANK_TRANSFER', 't')");
    sql("INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, status, "
        "created_at, updated_at) VALUES (" +
        std::to_string(order) + ", " + std::to_string(zed_) + ", 'DELIVERY', '" + kDay +
        "', 'SCHEDULED', 't', 't')");
    sql("INSERT INTO expense_categories (name) VALUES ('Steps Zed')");
    zed_category_ = std::stoll(scalar("SELECT MAX(id) FROM expense_categories"));
    sql("INSERT INTO expenses (expense_date, category_id, description, amount, payment_method, "
        "created_by, created_at, updated_at) VALUES ('" +
        std::string(kDay) + "', " + std::to_string(zed_category_) +
        ", 'ironing board', 700, 'CASH', 1, 't', 't')");
    zed_order_ = order;
  }

  // The answer of a page call and the steps its statements ran.
  std::pair<Json, int64_t> counted(const std::string& list, const Json& args) {
    g_steps = 0;
    g_counting = true;
    Json answer = call(list, args);
    g_counting = false;
    return {std::move(answer), g_steps.load()};
  }

  int64_t zed_ = 0;
  int64_t zed_order_ = 0;
  int64_t zed_category_ = 0;
};

TEST_F(WholeListStepsTest, AFilteredListStepsThroughWhatItAnswers) {
  // March, the month of the day and the week.
  add_days(-14, 16);
  add_zed();
  const std::vector<Asked> asked = every_whole_list_and_filter(zed_, zed_order_, zed_category_);
  std::vector<std::pair<Json, int64_t>> in_a_month;
  for (const Asked& a : asked) in_a_month.push_back(counted(a.list, a.args));
  // 120 days before the month and 120 after it.
  add_days(-134, -15);
  add_days(17, 136);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const Asked& a = asked[i];
    SCOPED_TRACE(a.list + ", " + a.filter_kind);
    const auto [answer, steps] = counted(a.list, a.args);
    // Rows by the count only: the lists are long.
    EXPECT_TRUE(answer == in_a_month[i].first)
        << answer.size() << " rows, in a month's shop " << in_a_month[i].first.size();
    Json kept = Json::array();
    // The unfiltered list: the statement has one per customer.
    Json whole_args = Json::object();
    if (a.list == "get_report_orders") whole_args = {{"status", "ALL"}};
    if (a.list == "get_report_customer_statement") whole_args = a.args;
    for (const Json& row : call(a.list, whole_args)) {
      if (a.keeps(row)) kept.push_back(row);
    }
    EXPECT_TRUE(answer == kept) << answer.size() << " rows, of the whole list " << kept.size();
    // A little room for the figures of the months the added days reach.
    EXPECT_LE(steps, in_a_month[i].second + in_a_month[i].second / 4 + 200)
        << "steps in a month's shop: " << in_a_month[i].second;
  }
}

// A range holding more payments than a list sorts is walked in the date
// index's order: only over the range's own days, however many newer ones
// the shop holds.
TEST_F(WholeListStepsTest, ARangeTooLargeToSortWalksOnlyItsOwnDays) {
  constexpr int kDays = 50;
  const int per_day = static_cast<int>(reports::kMostRowsSorted / kDays) + 1;
  add_paid_orders(0, kDays - 1, per_day);
  const Json range = {{"startDate", kDay}, {"endDate", "2026-05-03"}};
  const auto [alone, alone_steps] = counted("get_report_collections", range);
  ASSERT_EQ(alone.size(), static_cast<std::size_t>(kDays * per_day));
  // As many payments again on the days after the range.
  add_paid_orders(kDays, 2 * kDays - 1, per_day);
  const auto [answer, steps] = counted("get_report_collections", range);
  EXPECT_TRUE(answer == alone) << answer.size() << " rows, alone " << alone.size();
  EXPECT_LE(steps, alone_steps + alone_steps / 4 + 200) << "steps alone: " << alone_steps;
}

}  // namespace
}  // namespace qs::testing
