// get_dashboard_kpis through both doors, and its date ranges.
#include <chrono>

#include "reports/dashboard.h"
#include "reports/dashboard_periods.h"
#include "reports_fixture.h"
#include "support/scoped_env.h"

namespace qs::testing {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;

// Checks the dashboard answer from the date arithmetic up to the whole JSON reply. Tests fix the
// clock, insert orders, payments and tasks on chosen days, then read totals, trends, queues and
// recent orders from get_dashboard_kpis; the range and percentage functions are also called
// directly. Amounts are picked so that a total reveals which rows were counted. Because the reply
// is a snapshot, a test that changes rows or settings has to ask again.
year_month_day ymd(int y, unsigned m, unsigned d) { return year{y} / month{m} / day{d}; }

// A moment in UTC, for tests where the local date must be worked out from the zone; set_today
// takes a calendar date instead.
SystemTime utc(int y, unsigned m, unsigned d, int hh, int mm) {
  return std::chrono::sys_days{ymd(y, m, d)} + std::chrono::hours{hh} + std::chrono::minutes{mm};
}

// A space follows every date, the last one too, so the expected strings end in a space.
std::string dates_of(const Json& points) {
  std::string out;
  for (const auto& p : points) out += p["date"].get<std::string>() + " ";
  return out;
}

// Fixture with a fixed today and one customer. Today being a Wednesday leaves days of the same
// week on both sides of it, so "today" and "this_week" can give different totals.
class DashboardTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    set_today(ymd(2026, 3, 4));  // a Wednesday
    amal_ = add_customer("Amal", "0501");
  }
  Json kpis(const std::string& period) { return both("get_dashboard_kpis", {{"period", period}}); }
  int64_t amal_ = 0;
};

TEST_F(DashboardTest, EmptyDatabaseAnswersZeros) {
  const Json k = both("get_dashboard_kpis");
  EXPECT_EQ(k["period"], "today");
  for (const char* key :
       {"today_sales", "today_collections", "today_orders", "active_orders", "ready_orders",
        "pending_deliveries", "total_outstanding", "total_outstanding_customers"}) {
    EXPECT_EQ(k[key], 0) << key;
  }
  EXPECT_EQ(k["period_sales_trend_pct"], 0.0);
  EXPECT_EQ(k["period_collections_trend_pct"], 0.0);
  EXPECT_EQ(k["recent_orders"], Json::array());
  EXPECT_EQ(k["recent_orders_extended"], Json::array());
  // The key's ending decides the expected empty value: 0 for a count, an empty array for a list.
  // The size check below keeps this loop from passing on a missing key: five queues, each with a
  // count and a list, make 10.
  for (const auto& [key, value] : k["operations"].items()) {
    EXPECT_EQ(value, key.ends_with("_count") ? Json(0) : Json::array()) << key;
  }
  EXPECT_EQ(k["operations"].size(), 10u);
  EXPECT_EQ(k["status_distribution"], Json::parse(R"([
      {"status":"RECEIVED","label":"Received","count":0,"percentage":0.0,"color":"#3B82F6"},
      {"status":"PROCESSING","label":"Processing","count":0,"percentage":0.0,"color":"#F59E0B"},
      {"status":"READY","label":"Ready for Pickup","count":0,"percentage":0.0,"color":"#0D9488"},
      {"status":"COMPLETED","label":"Completed","count":0,"percentage":0.0,"color":"#10B981"},
      {"status":"CANCELLED","label":"Cancelled","count":0,"percentage":0.0,"color":"#EF4444"}])"));
  // Seven days ending today, oldest first, with days without orders still present as zero points.
  // Index 6 is therefore today and index 5 yesterday, which later tests rely on.
  EXPECT_EQ(dates_of(k["trend_points"]),
            "2026-02-26 2026-02-27 2026-02-28 2026-03-01 2026-03-02 2026-03-03 2026-03-04 ");
  EXPECT_EQ(k["trend_points"][0],
            Json::parse(R"({"label":"Thu 26","date":"2026-02-26","sales_cents":0,
                            "collections_cents":0,"orders_count":0})"));
  EXPECT_EQ(k["sales_7_days"].size(), 7u);
  EXPECT_EQ(k["sales_7_days"][6], Json::parse(R"({"date":"2026-03-04","total_cents":0})"));
  // The month's trend has 30 points even on the 4th, so its length doesn't follow the range used
  // for the totals.
  EXPECT_EQ(kpis("this_month")["trend_points"].size(), 30u);
}

// Checked on the raw body, since comparing parsed objects would not show the order of the keys.
TEST_F(DashboardTest, KeysInFieldOrderOnThePageAndSortedOnTheNetwork) {
  EXPECT_TRUE(
      invoke("get_dashboard_kpis", Json::object()).body.starts_with(R"({"period":"today",)"));
  EXPECT_TRUE(net("get_dashboard_kpis", Json::object()).body.starts_with(R"({"active_orders":0,)"));
}

TEST_F(DashboardTest, PeriodTextIsComparedExactlyAndEchoed) {
  add_order(amal_, "2026-03-02", 700);  // this week, not today
  // The Monday order tells the periods apart: 700 appears only if the text was taken as this_week.
  // Other case, a trailing space or empty text falls back to today's range and gives 0, while the
  // reply still repeats the text as sent.
  struct Case {
    const char* period;
    int64_t sales;
  } cases[] = {{"today", 0}, {"this_week", 700}, {"THIS_WEEK", 0}, {"this_week ", 0}, {"", 0}};
  for (const Case& c : cases) {
    const Json k = kpis(c.period);
    EXPECT_EQ(k["period"], c.period);
    EXPECT_EQ(k["today_sales"], c.sales) << c.period;
  }
  // The page door refuses a period that is not text; the network door reads
  // unreadable arguments as no period.
  EXPECT_EQ(refuse("get_dashboard_kpis", {{"period", 5}}),
            "invalid args `period` for command `get_dashboard_kpis`: invalid type: integer `5`, "
            "expected a string");
  // The answer for an explicit "today" is the yardstick for the unreadable arguments below, among
  // them an object with the key given twice.
  const Json today = net_ok("get_dashboard_kpis", {{"period", "today"}});
  for (const char* args : {"", "null", R"("this_week")", R"({"period":5})", "[]", "[1,2]",
                           R"({"period":"x","period":"y"})"}) {
    auto reply = net_text("get_dashboard_kpis", args);
    EXPECT_EQ(reply.status, 200) << args << ": " << reply.body;
    EXPECT_EQ(Json::parse(reply.body), today) << args;
  }
  // A one-element array is read by position, so its text counts as the period; [] and [1,2] above
  // gave none.
  EXPECT_EQ(net_ok("get_dashboard_kpis", Json::array({"this_week"}))["today_sales"], 700);
}

// The change is measured against the previous value: 300 after 200 gives 100/200, or 50. With
// nothing or less than nothing before, there is no base to divide by, so a positive current value
// gives 100, and 0 after 0 gives 0.
TEST(TrendPercent, ChangeAgainstThePreviousPeriod) {
  struct Case {
    int64_t current, previous;
    double percent;
  } cases[] = {{1, 0, 100},    {0, 0, 0},    {300, 200, 50},
               {0, 300, -100}, {5, -3, 100}, {1, 3, -66.666666666666657}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(reports::trend_percent(c.current, c.previous), c.percent)
        << c.current << " vs " << c.previous;
  }
}

TEST_F(DashboardTest, TrendsThroughTheCommand) {
  add_order(amal_, "2026-03-04", 1);  // nothing yesterday: 100
  EXPECT_EQ(kpis("today")["period_sales_trend_pct"], 100.0);
  // Clears today's order, so that the next reply has sales yesterday only.
  sql("DELETE FROM orders");
  const int64_t yesterday = add_order(amal_, "2026-03-03", 300);
  add_payment(yesterday, "2026-03-03", 300);
  const Json k = kpis("today");  // 300 yesterday, nothing today: -100
  EXPECT_EQ(k["period_sales_trend_pct"], -100.0);
  EXPECT_EQ(k["period_collections_trend_pct"], -100.0);
}

// Orders and payments of the same amounts on the edges of each range: the
// totals show which days each range took in.
TEST_F(DashboardTest, RangesOfEachPeriod) {
  struct Case {
    year_month_day today;
    const char* period;
    // The outside dates lie directly next to the two ranges, so a range one day too long takes in
    // an amount that doesn't belong. For this_month the day after today is outside, because the
    // current range stops at today.
    std::vector<const char*> current, previous, outside;
  } cases[] = {
      {ymd(2026, 3, 4), "today", {"2026-03-04"}, {"2026-03-03"}, {"2026-03-02", "2026-03-05"}},
      // A Wednesday: Monday to the coming Sunday, and the week before.
      {ymd(2026, 3, 4),
       "this_week",
       {"2026-03-02", "2026-03-08"},
       {"2026-02-23", "2026-03-01"},
       {"2026-02-22", "2026-03-09"}},
      {ymd(2026, 1, 15),
       "this_month",
       {"2026-01-01", "2026-01-15"},
       {"2025-12-01", "2025-12-31"},
       {"2025-11-30", "2026-01-16"}},
      // 1 March of a leap year: the previous month ends on the 29th.
      {ymd(2024, 3, 1),
       "this_month",
       {"2024-03-01"},
       {"2024-02-01", "2024-02-29"},
       {"2024-01-31", "2024-03-02"}},
  };
  for (const Case& c : cases) {
    // Payments go before the orders they refer to. Both must be emptied, or amounts from the last
    // case would leak into this one.
    sql("DELETE FROM payments");
    sql("DELETE FROM orders");
    set_today(c.today);
    int64_t current = 0, previous = 0, amount = 1;
    // Doubling gives each date its own power of two, so no two sets of dates have the same sum. In
    // the this_week case the current days get 2 and 4, the previous ones 8 and 16, the outside
    // ones 32 and 64: sales must be 6, and the trend compares 6 with 24, which is -75.
    auto place = [&](const char* date, int64_t& sum) {
      amount *= 2;
      add_payment(add_order(amal_, date, amount), date, amount);
      sum += amount;
    };
    // Outside dates need a sum to add to, but it is never compared.
    int64_t ignored = 0;
    for (const char* d : c.current) place(d, current);
    for (const char* d : c.previous) place(d, previous);
    for (const char* d : c.outside) place(d, ignored);
    const Json k = kpis(c.period);
    EXPECT_EQ(k["today_sales"], current) << c.period;
    EXPECT_EQ(k["today_collections"], current) << c.period;
    EXPECT_EQ(k["today_orders"], static_cast<int64_t>(c.current.size())) << c.period;
    // The expected figure comes from trend_percent itself, whose arithmetic has its own test; what
    // is checked here is which days feed it.
    EXPECT_DOUBLE_EQ(k["period_sales_trend_pct"].get<double>(),
                     reports::trend_percent(current, previous))
        << c.period;
    EXPECT_DOUBLE_EQ(k["period_collections_trend_pct"].get<double>(),
                     reports::trend_percent(current, previous))
        << c.period;
  }
}

// Both ends of a range are included. Weeks run Monday to Sunday, so Sunday 8 March still belongs
// to the week of the 2nd, and 1 January 2026 falls in a week begun on 29 December. The current
// month stops at today while the previous one is taken whole: on 31 March 2023 it is 1 to 28
// February, with no attempt at a 31st.
TEST(DashboardPeriods, RangesAreCalendarDays) {
  using reports::Period;
  struct Case {
    year_month_day today;
    Period period;
    const char* text;  // current first..last, previous first..last
  } cases[] = {
      {ymd(2026, 3, 4), Period::kToday, "2026-03-04 2026-03-04 2026-03-03 2026-03-03"},
      {ymd(2026, 3, 2), Period::kThisWeek, "2026-03-02 2026-03-08 2026-02-23 2026-03-01"},
      {ymd(2026, 3, 8), Period::kThisWeek, "2026-03-02 2026-03-08 2026-02-23 2026-03-01"},
      {ymd(2026, 1, 1), Period::kThisWeek, "2025-12-29 2026-01-04 2025-12-22 2025-12-28"},
      {ymd(2026, 1, 1), Period::kThisMonth, "2026-01-01 2026-01-01 2025-12-01 2025-12-31"},
      {ymd(2023, 3, 31), Period::kThisMonth, "2023-03-01 2023-03-31 2023-02-01 2023-02-28"},
  };
  for (const Case& c : cases) {
    const auto r = reports::period_ranges(c.period, std::chrono::sys_days{c.today});
    EXPECT_EQ(format_date(r.current.first) + " " + format_date(r.current.last) + " " +
                  format_date(r.previous.first) + " " + format_date(r.previous.last),
              c.text);
  }
  // No period at all means today.
  EXPECT_EQ(reports::period_of(std::nullopt), Period::kToday);
  EXPECT_EQ(reports::period_of("this_month"), Period::kThisMonth);
  // The day of the month keeps its leading zero.
  EXPECT_EQ(reports::weekday_day_label(std::chrono::sys_days{ymd(2026, 3, 9)}), "Mon 09");
}

// Next to a daylight-saving change the local date moves by calendar days,
// never by 86,400-second steps, in both directions of the change.
TEST_F(DashboardTest, RangesAcrossADaylightSavingChange) {
  // Rules in POSIX form: five hours behind UTC, daylight saving from the second Sunday of March to
  // the first Sunday of November. In 2026 those are 8 March and 1 November. The zone holds until
  // the end of the test.
  const ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
  // The times are chosen so that stepping back 24 hours would go wrong. From 00:30 on 9 March it
  // lands at 23:30 on the 7th and skips the short Sunday; from 23:30 on 1 November it lands at
  // 00:30 on the same long Sunday.
  struct Case {
    SystemTime now;
    const char* today;
    const char* yesterday;
    const char* trend;  // the seven trend dates
  } cases[] = {
      // 00:30 EDT on the Monday after clocks went forward.
      {utc(2026, 3, 9, 4, 30), "2026-03-09", "2026-03-08",
       "2026-03-03 2026-03-04 2026-03-05 2026-03-06 2026-03-07 2026-03-08 2026-03-09 "},
      // 23:30 EST on the Sunday clocks went back.
      {utc(2026, 11, 2, 4, 30), "2026-11-01", "2026-10-31",
       "2026-10-26 2026-10-27 2026-10-28 2026-10-29 2026-10-30 2026-10-31 2026-11-01 "},
  };
  for (const Case& c : cases) {
    sql("DELETE FROM orders");
    set_now(c.now);
    add_order(amal_, c.today, 50);
    add_order(amal_, c.yesterday, 100);
    const Json k = kpis("today");
    EXPECT_EQ(k["today_sales"], 50) << c.today;
    // 50 today against 100 yesterday. A skipped or repeated day would change the previous total
    // and so this figure.
    EXPECT_EQ(k["period_sales_trend_pct"], -50.0) << c.today;
    EXPECT_EQ(dates_of(k["trend_points"]), c.trend);
    EXPECT_EQ(k["trend_points"][5]["sales_cents"], 100);
    EXPECT_EQ(k["trend_points"][6]["sales_cents"], 50);
  }
  // The Monday after the spring change starts a week; the Sunday before it
  // ends the previous one.
  sql("DELETE FROM orders");
  set_now(utc(2026, 3, 9, 4, 30));
  add_order(amal_, "2026-03-09", 1);
  add_order(amal_, "2026-03-15", 2);
  add_order(amal_, "2026-03-08", 4);
  add_order(amal_, "2026-03-02", 8);
  add_order(amal_, "2026-03-01", 16);
  // The current week takes 1 + 2 = 3 and the previous one, 2 to 8 March, takes 4 + 8 = 12. The 16
  // on 1 March lies before both, so a week shifted by one day would show in the sums.
  const Json week = kpis("this_week");
  EXPECT_EQ(week["today_sales"], 3);
  EXPECT_DOUBLE_EQ(week["period_sales_trend_pct"].get<double>(), reports::trend_percent(3, 12));
}

TEST_F(DashboardTest, CountersQueuesAndSlices) {
  const int64_t bilal = add_customer("Bilal", "0502");
  // The last argument is an SQL literal that carries its own quotes; the number before it is the
  // amount already paid.
  const int64_t o1 = add_order(amal_, "2026-03-04", 1000, "RECEIVED", 0, "'2026-03-02'");
  const int64_t o2 = add_order(amal_, "2026-03-04", 2000, "RECEIVED", 500);
  add_line(o2, "Shirt", "Wash", 2, 1000);
  add_line(o2, "Suit", "Dry Clean", 1, 1000);
  // Paid in full and dated before today: it should count as active and overdue, yet add nothing to
  // today's sales or to the outstanding total.
  const int64_t o3 = add_order(bilal, "2026-03-01", 3000, "PROCESSING", 3000, "'2026-03-03'");
  const int64_t o4 = add_order(bilal, "2026-03-04", 1250, "READY");
  add_order(amal_, "2026-03-04", 4000, "COMPLETED", 0, "'2026-03-01'");
  add_order(bilal, "2026-03-04", 5000, "CANCELLED");
  const int64_t o7 = add_order(amal_, "2026-03-04", 600, "PENDING");
  add_order(amal_, "2026-03-04", 700, "RECEIVED");
  add_payment(o2, "2026-03-04T09:30:00+00:00", 500);
  add_payment(o3, "2026-03-04", 3000);
  add_payment(o4, "2026-03-04", 9, "CASH", "NULL", true);

  const Json k = kpis("today");
  EXPECT_EQ(k["today_orders"], 7);  // every status, o3 is older
  // The cancelled 5000 is missing here although that order is among the seven counted above.
  EXPECT_EQ(k["today_sales"], 1000 + 2000 + 1250 + 4000 + 600 + 700);
  EXPECT_EQ(k["today_collections"], 3500);  // the void payment left out
  EXPECT_EQ(k["active_orders"], 6);         // neither COMPLETED nor CANCELLED
  EXPECT_EQ(k["ready_orders"], 1);
  // What is left unpaid, whatever the order's date: o2 owes 2000 - 500 = 1500 and o3 nothing. The
  // completed order still counts with its 4000, the cancelled one does not.
  EXPECT_EQ(k["total_outstanding"], 1000 + 1500 + 1250 + 4000 + 600 + 700);
  EXPECT_EQ(k["total_outstanding_customers"], 2);

  const Json& ops = k["operations"];
  // Flattens a queue to number and detail, so one string checks its members, their order and their
  // wording.
  auto ids = [](const Json& items) {
    std::string out;
    for (const auto& i : items)
      out += i["order_number"].get<std::string>() + ":" + i["detail"].get<std::string>() + " ";
    return out;
  };
  // Three RECEIVED orders and the PENDING one; PROCESSING is no longer waiting. The count covers
  // all four, while the list stops at three, lowest ids first, so ORD-8 is absent.
  EXPECT_EQ(ops["waiting_processing_count"], 4);
  // The detail adds up quantities, not lines: two shirts and one suit on two lines are 3 items.
  EXPECT_EQ(ids(ops["waiting_processing_items"]), "ORD-1:0 items ORD-2:3 items ORD-7:0 items ");
  EXPECT_EQ(ops["waiting_processing_items"][0],
            Json::parse(R"({"id":)" + std::to_string(o1) + R"(,"order_number":"ORD-1",
                "customer_name":"Amal","detail":"0 items","status":"RECEIVED",
                "date":"2026-03-04"})"));
  EXPECT_EQ(ops["ready_pickup_count"], 1);
  EXPECT_EQ(ids(ops["ready_pickup_items"]), "ORD-4:AED 12.50 ");
  // The completed order with a past date is not overdue.
  EXPECT_EQ(ops["overdue_count"], 2);
  EXPECT_EQ(ids(ops["overdue_items"]), "ORD-1:Due: 2026-03-02 ORD-3:Due: 2026-03-03 ");
  EXPECT_EQ(ops["overdue_items"][1]["status"], "PROCESSING");
  // This is the order's own date; the due date appears only in the detail text.
  EXPECT_EQ(ops["overdue_items"][1]["date"], "2026-03-01");
  (void)o7;

  // The shop's own currency, with AED where none is set.
  set_setting("currency_symbol", "₹");
  // A new request is needed, since k was read before the setting changed. An empty symbol, below,
  // counts as none set.
  EXPECT_EQ(ids(kpis("today")["operations"]["ready_pickup_items"]), "ORD-4:₹ 12.50 ");
  set_setting("currency_symbol", "");
  EXPECT_EQ(ids(kpis("today")["operations"]["ready_pickup_items"]), "ORD-4:AED 12.50 ");

  // Still read from the first reply. Shares are of all seven orders: 3/7 rounds to 42.9 and 1/7 to
  // 14.3, so with PENDING unlisted they don't add up to 100. PROCESSING is 0 because o3 is not of
  // today.
  std::string slices;
  for (const auto& s : k["status_distribution"]) {
    slices += s["status"].get<std::string>() + "=" + s["count"].dump() + "/" +
              s["percentage"].dump() + " ";
  }
  // Out of the seven orders of today, PENDING in none of the slices.
  EXPECT_EQ(slices,
            "RECEIVED=3/42.9 PROCESSING=0/0.0 READY=1/14.3 COMPLETED=1/14.3 CANCELLED=1/14.3 ");

  // All eight orders, cancelled and older ones included, newest first; index 7 is therefore the
  // first order, o1.
  EXPECT_EQ(k["recent_orders"].size(), 8u);
  EXPECT_EQ(k["recent_orders"][0],
            Json::parse(R"({"order_id":8,"order_number":"ORD-8","customer_name":"Amal",
                "amount":700,"status":"RECEIVED","payment_status":"UNPAID","date":"2026-03-04"})"));
  // A copy, so that taking out the one extra field leaves something to compare with the plain
  // entry: both lists must otherwise agree.
  Json extended = k["recent_orders_extended"][7];
  EXPECT_EQ(extended["expected_delivery_date"], "2026-03-02");
  extended.erase("expected_delivery_date");
  EXPECT_EQ(extended, k["recent_orders"][7]);
  EXPECT_TRUE(k["recent_orders_extended"][0]["expected_delivery_date"].is_null());

  const Json trend = k["trend_points"][6];
  EXPECT_EQ(trend["sales_cents"], k["today_sales"]);
  EXPECT_EQ(trend["collections_cents"], 3500);  // the timed payment counts on its date
  // Like today_orders, the point counts the cancelled order whose amount its sales leave out.
  EXPECT_EQ(trend["orders_count"], 7);
  // The points start at 26 February, so index 3 is 1 March, where only o3 lies.
  EXPECT_EQ(k["trend_points"][3]["sales_cents"], 3000);  // 1 March
}

// One and two thirds round to 33.3 and 66.7. The slices keep their fixed order, so index 0 is
// RECEIVED and index 2 READY.
TEST_F(DashboardTest, SlicePercentagesHaveOneDecimal) {
  add_order(amal_, "2026-03-04", 1, "RECEIVED");
  add_order(amal_, "2026-03-04", 1, "READY");
  add_order(amal_, "2026-03-04", 1, "READY");
  const Json s = kpis("today")["status_distribution"];
  EXPECT_EQ(s[0]["percentage"], 33.3);
  EXPECT_EQ(s[2]["percentage"], 66.7);
}

TEST_F(DashboardTest, RecentOrdersAreTheTenNewest) {
  // All on one date, so only the order of creation can rank them: ORD-12 down to ORD-3, with the
  // two oldest dropped. The date is also long before today, which shows that this list ignores the
  // period.
  for (int i = 0; i < 12; ++i) add_order(amal_, "2025-01-01", i);
  const Json k = kpis("today");
  ASSERT_EQ(k["recent_orders"].size(), 10u);
  EXPECT_EQ(k["recent_orders"][0]["order_number"], "ORD-12");
  EXPECT_EQ(k["recent_orders"][9]["order_number"], "ORD-3");
  // These become ORD-13 to ORD-15, exactly filling the queue's list of three. The fourth raises
  // the count but not the list, which keeps its earliest orders.
  for (int i = 0; i < 3; ++i) add_order(amal_, "2025-01-01", 1, "READY");
  const Json ready = kpis("today")["operations"];
  EXPECT_EQ(ready["ready_pickup_count"], 3);
  EXPECT_EQ(ready["ready_pickup_items"].size(), 3u);
  add_order(amal_, "2025-01-01", 1, "READY");
  const Json more = kpis("today")["operations"];
  EXPECT_EQ(more["ready_pickup_count"], 4);
  EXPECT_EQ(more["ready_pickup_items"][2]["order_number"], "ORD-15");  // the lowest three ids
}

TEST_F(DashboardTest, TaskQueues) {
  const int64_t bilal = add_customer("Bilal", "0502");
  const int64_t order = add_order(amal_, "2026-03-01", 100);
  // Takes a slot the database already has and reads its name, so the test doesn't depend on what
  // the slots are called.
  const int64_t slot = std::stoll(scalar("SELECT MIN(id) FROM time_slots"));
  const std::string slot_name =
      scalar("SELECT slot_name FROM time_slots WHERE id = " + std::to_string(slot));
  auto conn = open();
  // Lets tasks 6 to 8 name an order or customer that doesn't exist. SQLite holds this switch per
  // connection, so the inserts have to go through this same conn.
  ASSERT_TRUE(db::execute_sql(conn, "PRAGMA foreign_keys = OFF").ok());
  // The slot is passed as SQL text so that NULL can be given. The ids 1 to 8 noted beside the
  // calls come from the order of insertion, and the expectations below use them.
  auto task = [&](int64_t order_id, int64_t customer, const char* type, const char* status,
                  const std::string& slot_id, const char* date = "2026-03-04") {
    auto r = db::execute_sql(
        conn,
        "INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, "
        "time_slot_id, status, created_at, updated_at) VALUES (" +
            std::to_string(order_id) + ", " + std::to_string(customer) + ", '" + type + "', '" +
            date + "', " + slot_id + ", '" + status + "', 't', 't')");
    ASSERT_TRUE(r.ok()) << r.error().text;
  };
  task(order, amal_, "PICKUP", "SCHEDULED", "NULL");                // 1: "Today"
  task(order, amal_, "PICKUP", "ASSIGNED", std::to_string(slot));   // 2: its slot
  task(order, amal_, "PICKUP", "COMPLETED", "NULL");                // 3: done
  task(order, amal_, "PICKUP", "SCHEDULED", "NULL", "2026-03-05");  // 4: tomorrow
  task(order, bilal, "DELIVERY", "SCHEDULED", "NULL");              // 5: two customers match
  task(999, 999, "DELIVERY", "SCHEDULED", "NULL");                  // 6: neither row exists
  task(999, amal_, "DELIVERY", "CANCELLED", "NULL");                // 7: cancelled
  task(999, amal_, "DELIVERY", "ASSIGNED", "NULL");                 // 8: no order row

  const Json k = kpis("today");
  const Json& ops = k["operations"];
  // Tasks 1 and 2; the completed one and tomorrow's are left out.
  EXPECT_EQ(ops["today_pickups_count"], 2);
  ASSERT_EQ(ops["today_pickups_items"].size(), 2u);
  EXPECT_EQ(ops["today_pickups_items"][0],
            Json::parse(R"({"id":1,"order_number":"ORD-1","customer_name":"Amal",
                "detail":"Today","status":"SCHEDULED","date":"2026-03-04"})"));
  EXPECT_EQ(ops["today_pickups_items"][1]["detail"], slot_name);

  // Tasks 5, 6 and 8. The counts go by task, so the doubled match of task 5 and the absent rows of
  // task 6 don't alter them, unlike the list below.
  EXPECT_EQ(k["pending_deliveries"], 3);
  EXPECT_EQ(ops["today_deliveries_count"], 3);
  // Both rows of task 5 carry the same id, so their order is not fixed and either one is accepted.
  std::string seen;
  for (const auto& i : ops["today_deliveries_items"]) {
    seen += i["id"].dump() + ":" + i["order_number"].get<std::string>() + ":" +
            i["customer_name"].get<std::string>() + " ";
  }
  // Task 5 matches its own customer and its order's: two rows. Task 6 has no
  // customer name and is left out, yet took the third place.
  EXPECT_TRUE(seen == "5:ORD-1:Amal 5:ORD-1:Bilal " || seen == "5:ORD-1:Bilal 5:ORD-1:Amal ")
      << seen;
  sql("DELETE FROM pickup_delivery WHERE id IN (5, 6)");
  // With 5 and 6 gone, task 8 comes first. Having no order row, it shows REQ- and its own task id
  // in place of an order number.
  EXPECT_EQ(kpis("today")["operations"]["today_deliveries_items"][0]["order_number"], "REQ-8");
}

}  // namespace
}  // namespace qs::testing
