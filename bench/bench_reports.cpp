// The dashboard and the ten reports on the shop-sized database (200,000
// orders over three years, or N at that pace; shop_database.h) through the page's door, with
// the clock on the last seeded day: get_dashboard_kpis for each period, and
// every report for the screen's default range (the current month) and for
// all time; and the other screens that read the same kept figures: the
// outstanding balances (get_outstanding) and the payment register's first
// page with its count and sum, whole and for one month. Median and 99th
// percentile; the goals are 100 ms for every dashboard period and
// default-range report, 1 s for all time. An answer with a row per customer
// also prints its time per row, which should not grow with the shop.
//
// Usage: bench_reports [runs] [--without-report-indexes] [--orders N]
//                      [--shop-from <data folder>] [--pages]
//   runs: default 30, all-time runs a third of them; the option takes the
//   database back to schema step 3 after seeding (without the indexes of
//   db/added_indexes.h and with the narrower balance index), to measure
//   what step 4 does. --shop-from works on a copy of a seeded shop instead
//   of seeding one. --pages times only the reports with a row per order,
//   payment or task: over all time the whole command against its first page
//   of 200 rows with the totals (the reports screen's first answer), the two
//   run alternately; then the first page over the month and over a range
//   holding every date.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "db/database.h"
#include "page_door.h"
#include "shop_database.h"

namespace {

using namespace qs::bench;

struct Report {
  const char* name;
  bool ranged;  // takes the date range
};
constexpr Report kReports[] = {
    {"get_report_sales", true},
    {"get_report_collections", true},
    {"get_report_orders", true},
    {"get_report_outstanding", false},
    {"get_report_customer_activity", false},
    {"get_report_customer_statement", false},
    {"get_report_item_popularity", true},
    {"get_report_logistics", true},
    {"get_report_expense", true},
    {"get_report_profit_loss", true},
};

// The whole report and its first page over all time, alternately, `runs`
// times each; then the first page of the screen's default range, `month`
// (its arguments without the window), and of a range holding every date.
void whole_against_first_page(qs::commands::CallContext& ctx, int runs, const std::string& month) {
  for (const char* name : {"get_report_sales", "get_report_collections", "get_report_orders",
                           "get_report_logistics"}) {
    const std::string page = std::string(name) + "_page";
    const std::string page_args = R"({"status":"ALL","limit":200,"offset":0})";
    std::vector<double> whole_ms;
    std::vector<double> page_ms;
    size_t whole_bytes = 0;
    size_t page_bytes = 0;
    for (int i = 0; i < runs; ++i) {
      auto start = Clock::now();
      whole_bytes = page_call(ctx, name, R"({"status":"ALL"})").size();
      whole_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      start = Clock::now();
      page_bytes = page_call(ctx, page, page_args).size();
      page_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    print((std::string(name) + " (all time, whole)").c_str(), summarize(whole_ms));
    std::printf("%50s %zu bytes of JSON\n", "", whole_bytes);
    print((page + " (all time, first 200)").c_str(), summarize(page_ms));
    std::printf("%50s %zu bytes of JSON\n", "", page_bytes);
    const std::string month_page =
        month.substr(0, month.size() - 1) + R"(,"limit":200,"offset":0})";
    print((page + " (month, first 200)").c_str(),
          time_calls(runs, [&](int) { page_call(ctx, page, month_page); }));
    // Every date, but as a range: the whole history between two dates.
    const std::string wide_page =
        R"({"startDate":"2000-01-01","endDate":"2099-12-31","status":"ALL","limit":200,"offset":0})";
    print((page + " (2000-2099, first 200)").c_str(),
          time_calls(runs, [&](int) { page_call(ctx, page, wide_page); }));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::string> from = shop_from_args(argc, argv);
  const ShopSize size = shop_size_from_args(argc, argv);
  int runs = 30;
  bool without_indexes = false;
  bool pages = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--without-report-indexes") {
      without_indexes = true;
    } else if (std::string_view(argv[i]) == "--pages") {
      pages = true;
    } else {
      runs = std::max(3, std::atoi(argv[i]));
    }
  }
  SeededShop shop = from ? SeededShop(*from) : SeededShop(size);
  qs::commands::CallContext& ctx = shop.ctx;
  if (without_indexes) {
    for (const char* sql :
         {"DROP INDEX idx_payments_day", "DROP INDEX idx_orders_date_totals",
          "DROP INDEX idx_orders_unpaid", "DROP INDEX idx_orders_open",
          "DROP INDEX idx_orders_outstanding",
          "CREATE INDEX idx_orders_outstanding ON orders(customer_id, status, grand_total, "
          "amount_paid)"}) {
      check(qs::db::execute_sql(shop.conn, sql), sql);
    }
    std::printf("without the report indexes\n");
  }
  // Noon of the last seeded day, in UTC and so in any zone within 12 hours.
  const qs::ScopedClockOverride clock(
      [] { return qs::SystemTime{last_day() + std::chrono::hours{12}}; });
  const std::string today = qs::format_date(last_day());
  const std::string month_start = today.substr(0, 8) + "01";
  auto call = [&](const char* name, const std::string& args) { return page_call(ctx, name, args); };
  const std::string month =
      R"({"startDate":")" + month_start + R"(","endDate":")" + today + R"(","status":"ALL"})";
  if (pages) {
    whole_against_first_page(ctx, runs, month);
    return 0;
  }

  for (const char* period : {"today", "this_week", "this_month"}) {
    const std::string args = std::string(R"({"period":")") + period + "\"}";
    print((std::string("get_dashboard_kpis ") + period).c_str(),
          time_calls(runs, [&](int) { call("get_dashboard_kpis", args); }));
  }
  for (const Report& r : kReports) {
    std::string args = r.ranged ? month : "{}";
    if (std::string_view(r.name) == "get_report_customer_statement") args = R"({"customerId":2})";
    const std::string label = std::string(r.name) + (r.ranged ? " (month)" : "");
    const std::string answer = call(r.name, args);
    print(label.c_str(), time_calls(runs, [&](int) { call(r.name, args); }));
    std::printf("%50s %zu bytes of JSON\n", "", answer.size());
  }
  const std::string outstanding = call("get_outstanding", "{}");
  const Timing outstanding_time = time_calls(runs, [&](int) { call("get_outstanding", "{}"); });
  print("get_outstanding", outstanding_time);
  std::printf("%50s %zu bytes of JSON\n", "", outstanding.size());
  const std::string first_page = R"({"limit":50,"offset":0)";
  for (const auto& [label, args] :
       {std::pair{"list_payments_page (first 50, all)", first_page + "}"},
        std::pair{
            "list_payments_page (first 50, month)",
            first_page + R"(,"startDate":")" + month_start + R"(","endDate":")" + today + "\"}"}}) {
    print(label, time_calls(runs, [&](int) { call("list_payments_page", args); }));
  }
  // Time per listed row of the answers that list customers.
  for (const char* name :
       {"get_outstanding", "get_report_outstanding", "get_report_customer_activity"}) {
    const std::string answer = call(name, "{}");
    const auto rows = static_cast<int64_t>(nlohmann::json::parse(answer).size());
    const Timing t = time_calls(runs, [&](int) { call(name, "{}"); });
    std::printf("%-44s %lld rows, median %.3f us per row\n", name, static_cast<long long>(rows),
                t.median_ms * 1000.0 / static_cast<double>(std::max<int64_t>(rows, 1)));
  }
  for (const Report& r : kReports) {
    if (!r.ranged) continue;
    const std::string label = std::string(r.name) + " (all time)";
    const std::string answer = call(r.name, R"({"status":"ALL"})");
    print(label.c_str(),
          time_calls(std::max(3, runs / 3), [&](int) { call(r.name, R"({"status":"ALL"})"); }));
    std::printf("%50s %zu bytes of JSON\n", "", answer.size());
  }
  return 0;
}
