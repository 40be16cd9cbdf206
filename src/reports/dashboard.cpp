/*
 * Builds the dashboard from a run of SQLite reads on one connection. get_dashboard_kpis fixes the
 * day, turns the period into a current and a previous range, and reads totals and counters before
 * the lists, because operations and status_distribution take those counts as arguments. Rows are
 * matched to record fields by column position. Main figures end the call when their query fails,
 * while secondary ones pass through or_zero or an ok() check and become 0. Most date filters
 * compare text made by format_date with stored text.
 */
#include "reports/dashboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

#include "core/checked_math.h"
#include "core/clock.h"
#include "db/query_value.h"
#include "db/rows.h"
#include "db/settings.h"
#include "reports/dashboard_periods.h"

namespace qs::reports {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

struct SliceSpec {
  const char* status;
  const char* label;
  const char* color;
};
// The order here is the order of the slices returned. A status without an entry, such as the
// PENDING that the waiting queue reads, gets no slice but still counts in the whole.
constexpr std::array<SliceSpec, 5> kSlices = {{
    {"RECEIVED", "Received", "#3B82F6"},
    {"PROCESSING", "Processing", "#F59E0B"},
    {"READY", "Ready for Pickup", "#0D9488"},
    {"COMPLETED", "Completed", "#10B981"},
    {"CANCELLED", "Cancelled", "#EF4444"},
}};

// An order queue's entry before its detail text is made from a number.
struct NumberedQueueRow {
  int64_t id = 0;
  std::string order_number;
  std::string customer_name;
  // Item quantity for the waiting queue, cents for the ready queue; the detail_of passed to
  // numbered_queue must match the query's meaning.
  int64_t number = 0;
  std::string status;
  std::string date;
};
constexpr auto describe_record(std::type_identity<NumberedQueueRow>) {
  using R = NumberedQueueRow;
  // The field order must follow the column order of the queries given to numbered_queue, since
  // their computed columns carry no names to match by.
  return record<R>("NumberedQueueRow", field<&R::id>("id"), field<&R::order_number>("order_number"),
                   field<&R::customer_name>("customer_name"), field<&R::number>("number"),
                   field<&R::status>("status"), field<&R::date>("date"));
}

// One day's figure of a grouped query.
struct DayFigures {
  std::string date;
  int64_t amount = 0;
  // For orders this includes cancelled ones, although `amount` leaves them out.
  int64_t count = 0;
};
constexpr auto describe_record(std::type_identity<DayFigures>) {
  using R = DayFigures;
  return record<R>("DayFigures", field<&R::date>("date"), field<&R::amount>("amount"),
                   field<&R::count>("count"));
}

// The blanks at both ends let it be joined directly between a column list and a WHERE. The inner
// join drops an order that has no customer row.
constexpr const char* kOrderQueueFrom = " FROM orders o JOIN customers c ON o.customer_id = c.id ";
// Expects today as ?1. The comparison is strict, so an order due today is not yet overdue.
constexpr const char* kOverdueCondition =
    "o.expected_delivery_date IS NOT NULL AND o.expected_delivery_date < ?1 AND o.status NOT IN "
    "('COMPLETED', 'CANCELLED')";

// Drops the error text, so it suits only figures that may show 0 instead of failing the whole
// dashboard.
int64_t or_zero(const Result<int64_t>& value) { return value.ok() ? *value : 0; }

// The symbol, a blank and the amount with two decimals: "AED 12.50".
std::string money_text(const std::string& symbol, int64_t cents) {
  // Negating in unsigned arithmetic keeps the lowest int64_t value defined, where a signed
  // negation would overflow. With -1250 the size is 1250, printed as "-" with 12 and 50, giving
  // "AED -12.50"; 5 cents gives "0.05" through the padded remainder.
  const uint64_t size = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", cents < 0 ? "-" : "",
                static_cast<unsigned long long>(size / 100),
                static_cast<unsigned long long>(size % 100));
  return symbol + " " + buf;
}

// The arguments fill ?1, ?2 and so on in the order given. A failure to prepare or bind returns at
// once.
template <DescribedRecord R, typename... Args>
Result<std::vector<R>> readable_rows(const db::Connection& conn, std::string_view sql,
                                     const Args&... args) {
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  QS_TRY(stmt.bind_all(args...));
  return db::collect_readable_rows<R>(stmt);
}

// The SQL must take no parameters, as none are bound, and must select the six columns of
// NumberedQueueRow in order.
Result<std::vector<OperationsItem>> numbered_queue(const db::Connection& conn, std::string_view sql,
                                                   auto detail_of) {
  QS_ASSIGN_OR_RETURN(auto rows, readable_rows<NumberedQueueRow>(conn, sql));
  std::vector<OperationsItem> items;
  for (NumberedQueueRow& r : rows) {
    items.push_back({r.id, std::move(r.order_number), std::move(r.customer_name),
                     detail_of(r.number), std::move(r.status), std::move(r.date)});
  }
  return items;
}

// The parameters are numbered, so `today` is ?1 and `type` is ?2 although ?2 appears first in the
// text. The left joins keep a task that has no order or time slot: task 17 without an order shows
// as "REQ-17", and a missing slot reads "Today".
Result<std::vector<OperationsItem>> task_queue(const db::Connection& conn, const std::string& today,
                                               std::string_view type) {
  return readable_rows<OperationsItem>(
      conn,
      "SELECT pd.id, COALESCE(o.order_number, 'REQ-' || pd.id), c.name, "
      "COALESCE(ts.slot_name, 'Today'), pd.status, pd.scheduled_date "
      "FROM pickup_delivery pd LEFT JOIN orders o ON pd.order_id = o.id "
      "LEFT JOIN customers c ON pd.customer_id = c.id OR o.customer_id = c.id "
      "LEFT JOIN time_slots ts ON pd.time_slot_id = ts.id "
      "WHERE pd.type = ?2 AND pd.scheduled_date = ?1 AND pd.status NOT IN ('COMPLETED', "
      "'CANCELLED') ORDER BY pd.id ASC LIMIT 3",
      today, type);
}

// Uses the same filter as task_queue without its limit; change both together, or a queue's count
// and its entries disagree.
Result<int64_t> open_task_count(const db::Connection& conn, const std::string& today,
                                std::string_view type) {
  return db::query_int(conn,
                       "SELECT COUNT(*) FROM pickup_delivery WHERE type = ?2 AND scheduled_date = "
                       "?1 AND status NOT IN ('COMPLETED', 'CANCELLED')",
                       today, type);
}

// The number of orders of any date whose status meets `condition`, read
// from the counts kept per status (db/maintained_figures.h).
Result<int64_t> orders_in_status(const db::Connection& conn, std::string_view condition) {
  // The condition becomes part of the SQL text, so pass only fixed text, as the callers here do.
  // SUM over no matching rows is NULL, which COALESCE turns into 0.
  return db::query_int(conn,
                       "SELECT COALESCE(SUM(orders_count), 0) FROM order_status_figures "
                       "WHERE " +
                           std::string(condition));
}

// The four counts come from the caller, which shows two of them as figures of their own as well;
// only the overdue count is read here.
Result<DashboardOperations> operations(const db::Connection& conn, const std::string& today,
                                       int64_t waiting_count, int64_t ready_count,
                                       int64_t pickups_count, int64_t deliveries_count) {
  DashboardOperations ops;
  ops.waiting_processing_count = waiting_count;
  ops.ready_pickup_count = ready_count;
  ops.today_pickups_count = pickups_count;
  ops.today_deliveries_count = deliveries_count;
  // The lowest three ids of the two statuses, each read in id order from
  // the status index, instead of sorting every waiting order.
  const auto first_three = [](const char* status) {
    // The outer SELECT is needed because SQLite does not accept ORDER BY and LIMIT on a single
    // branch of a UNION ALL.
    return std::string(
               "SELECT * FROM (SELECT o.id, o.order_number, c.name, o.status, "
               "o.order_date") +
           kOrderQueueFrom + "WHERE o.status = '" + status + "' ORDER BY o.id ASC LIMIT 3)";
  };
  // Three from each status are enough to find the lowest three overall: RECEIVED 4, 9, 12 and
  // PENDING 5, 7 give 4, 5, 7. The items are summed outside the union, so at most six orders are
  // candidates for it.
  QS_ASSIGN_OR_RETURN(
      ops.waiting_processing_items,
      numbered_queue(conn,
                     "SELECT w.id, w.order_number, w.name, COALESCE((SELECT SUM(quantity) FROM "
                     "order_items WHERE order_id = w.id), 0), w.status, w.order_date FROM (" +
                         first_three("RECEIVED") + " UNION ALL " + first_three("PENDING") +
                         ") w ORDER BY w.id ASC LIMIT 3",
                     [](int64_t quantity) { return std::to_string(quantity) + " items"; }));
  const std::string symbol = [&] {
    std::string s = db::get_setting_or(conn, "currency_symbol", "");
    return s.empty() ? std::string("AED") : s;
  }();
  QS_ASSIGN_OR_RETURN(
      ops.ready_pickup_items,
      numbered_queue(conn,
                     std::string("SELECT o.id, o.order_number, c.name, o.grand_total, o.status, "
                                 "o.order_date") +
                         kOrderQueueFrom + "WHERE o.status = 'READY' ORDER BY o.id ASC LIMIT 3",
                     [&](int64_t cents) { return money_text(symbol, cents); }));
  // The open orders with a date less those due today or later: the few
  // dates ahead are read instead of every date the shop has left open.
  ops.overdue_count = or_zero(db::query_int(
      conn,
      "SELECT COALESCE((SELECT value FROM shop_counts WHERE name = 'open_dated_orders'), 0) - "
      "(SELECT COALESCE(SUM(orders_count), 0) FROM open_order_due_dates WHERE due_date >= ?1)",
      today));
  // Tests the orders themselves, while the count above is a difference of kept counts, so a new
  // meaning of overdue has to reach both. The longest overdue come first; equal dates have no set
  // order.
  QS_ASSIGN_OR_RETURN(
      ops.overdue_items,
      readable_rows<OperationsItem>(
          conn,
          std::string("SELECT o.id, o.order_number, c.name, 'Due: ' || "
                      "COALESCE(o.expected_delivery_date, ''), o.status, o.order_date") +
              kOrderQueueFrom + "WHERE " + kOverdueCondition +
              " ORDER BY o.expected_delivery_date ASC LIMIT 3",
          today));
  QS_ASSIGN_OR_RETURN(ops.today_pickups_items, task_queue(conn, today, "PICKUP"));
  QS_ASSIGN_OR_RETURN(ops.today_deliveries_items, task_queue(conn, today, "DELIVERY"));
  return ops;
}

// `order_count` must be the count of all orders in the same range, cancelled included, or the
// percentages lose their base.
std::vector<StatusSlice> status_distribution(const db::Connection& conn, const DaySpan& range,
                                             int64_t order_count) {
  std::map<std::string, int64_t> counts;
  auto rows = readable_rows<StatusCount>(
      conn,
      "SELECT status, COUNT(*) FROM orders WHERE order_date >= ?1 AND order_date <= ?2 GROUP BY "
      "status",
      format_date(range.first), format_date(range.last));
  // After a failed query the map stays empty and every slice is returned with 0.
  if (rows.ok()) {
    for (const StatusCount& r : *rows) counts[r.status] = r.count;
  }
  // Every order of the range is the whole, so the slices fall short of 100
  // when other statuses exist.
  const double whole = static_cast<double>(std::max<int64_t>(order_count, 1));
  std::vector<StatusSlice> slices;
  for (const SliceSpec& s : kSlices) {
    // Indexing the map adds a 0 for a status that no order of the range holds, so all five slices
    // appear.
    const int64_t count = counts[s.status];
    // Scaling by 1000 before rounding and dividing by 10 after keeps one decimal: 1 of 3 becomes
    // 333.3, then 333, then 33.3. The whole is at least 1, so an empty range gives 0 and no
    // division by zero.
    const double percentage = std::round(static_cast<double>(count) / whole * 1000.0) / 10.0;
    slices.push_back({s.status, s.label, count, percentage, s.color});
  }
  return slices;
}

// Grouped by day over the whole span at once: the same figures as one query
// per day, in two queries.
std::vector<TrendPoint> trend_points(const db::Connection& conn, sys_days today, int count) {
  // Today is one of the `count` days, hence the minus one: 7 days ending on the 10th begin on the
  // 4th.
  const std::string first = format_date(today - days{count - 1});
  const std::string last = format_date(today);
  std::map<std::string, DayFigures> orders;
  // The CASE yields NULL for a cancelled order, which SUM skips while COUNT(*) does not. A day
  // with one order of 5000 and a cancelled one of 3000 gives amount 5000 and count 2.
  auto order_rows = readable_rows<DayFigures>(
      conn,
      "SELECT order_date, COALESCE(SUM(CASE WHEN status != 'CANCELLED' THEN grand_total END), "
      "0), COUNT(*) FROM orders WHERE order_date >= ?1 AND order_date <= ?2 GROUP BY order_date",
      first, last);
  if (order_rows.ok()) {
    for (DayFigures& d : *order_rows) orders[d.date] = d;
  }
  std::map<std::string, int64_t> collections;
  // DATE() cuts off the time of day, so payments group under the same kind of key as orders. The
  // count only fills the third field of DayFigures and is not used.
  auto payment_rows = readable_rows<DayFigures>(
      conn,
      "SELECT DATE(payment_date), COALESCE(SUM(amount), 0), COUNT(*) FROM payments WHERE "
      "DATE(payment_date) >= ?1 AND DATE(payment_date) <= ?2 AND is_void = 0 GROUP BY "
      "DATE(payment_date)",
      first, last);
  if (payment_rows.ok()) {
    for (const DayFigures& d : *payment_rows) collections[d.date] = d.amount;
  }
  std::vector<TrendPoint> points;
  // Walks from the oldest day to today and makes a point for each, so days without rows, or a
  // failed query, show as zeros and leave no gap.
  for (int k = count - 1; k >= 0; --k) {
    const sys_days day = today - days{k};
    const std::string date = format_date(day);
    const DayFigures& o = orders[date];
    points.push_back({weekday_day_label(day), date, o.amount, collections[date], o.count});
  }
  return points;
}

}  // namespace

double trend_percent(int64_t current, int64_t previous) {
  // From 200 to 150 the difference is -50 and the result -25. A previous total of zero or below
  // skips the division and gives only 100 or 0.
  if (previous > 0) {
    // Taken in integers first; a difference beyond the range is computed in
    // doubles instead of overflowing.
    const std::optional<int64_t> diff = checked_sub(current, previous);
    const double change = diff ? static_cast<double>(*diff)
                               : static_cast<double>(current) - static_cast<double>(previous);
    return change / static_cast<double>(previous) * 100.0;
  }
  return current > 0 ? 100.0 : 0.0;
}

Result<DashboardKpis> get_dashboard_kpis(const db::Connection& conn,
                                         const std::optional<std::string>& period) {
  // The clock is read once, so the ranges, queues and trend share one day even if midnight passes
  // during the call.
  const sys_days today_day = local_day(now_utc());
  const std::string today = format_date(today_day);
  const Period kind = period_of(period);
  const PeriodRanges ranges = period_ranges(kind, today_day);
  const auto bounds = [](const DaySpan& s) {
    return std::pair{format_date(s.first), format_date(s.last)};
  };
  const auto [from, to] = bounds(ranges.current);
  const auto [prev_from, prev_to] = bounds(ranges.previous);

  DashboardKpis k;
  k.period = period.value_or("today");

  // Sales go by order date and collections by payment date, so money received today for last
  // month's order counts in today's collections only.
  constexpr const char* kSales =
      "SELECT COALESCE(SUM(grand_total), 0) FROM orders WHERE order_date >= ?1 AND order_date <= "
      "?2 AND status != 'CANCELLED'";
  constexpr const char* kCollections =
      "SELECT COALESCE(SUM(amount), 0) FROM payments WHERE DATE(payment_date) >= ?1 AND "
      "DATE(payment_date) <= ?2 AND is_void = 0";
  QS_ASSIGN_OR_RETURN(k.today_sales, db::query_int(conn, kSales, from, to));
  const int64_t previous_sales = or_zero(db::query_int(conn, kSales, prev_from, prev_to));
  QS_ASSIGN_OR_RETURN(k.today_collections, db::query_int(conn, kCollections, from, to));
  const int64_t previous_collections =
      or_zero(db::query_int(conn, kCollections, prev_from, prev_to));
  // Cancelled orders count here, unlike in the sales, because status_distribution divides by this
  // number and has a slice for them.
  QS_ASSIGN_OR_RETURN(k.today_orders,
                      db::query_int(conn,
                                    "SELECT COUNT(*) FROM orders WHERE order_date >= ?1 AND "
                                    "order_date <= ?2",
                                    from, to));
  QS_ASSIGN_OR_RETURN(k.total_outstanding,
                      db::query_int(conn,
                                    "SELECT COALESCE(SUM(unpaid_balance_cents), 0) FROM "
                                    "order_status_figures WHERE status != 'CANCELLED'"));
  k.period_sales_trend_pct = trend_percent(k.today_sales, previous_sales);
  k.period_collections_trend_pct = trend_percent(k.today_collections, previous_collections);

  k.total_outstanding_customers = or_zero(db::query_int(
      conn, "SELECT COALESCE((SELECT value FROM shop_counts WHERE name = 'owing_customers'), 0)"));
  QS_ASSIGN_OR_RETURN(k.active_orders,
                      orders_in_status(conn, "status NOT IN ('COMPLETED', 'CANCELLED')"));
  QS_ASSIGN_OR_RETURN(k.ready_orders, orders_in_status(conn, "status = 'READY'"));
  QS_ASSIGN_OR_RETURN(k.pending_deliveries, open_task_count(conn, today, "DELIVERY"));
  const int64_t pickups = or_zero(open_task_count(conn, today, "PICKUP"));
  // Must name the same two statuses that operations lists as waiting.
  const int64_t waiting = or_zero(orders_in_status(conn, "status IN ('RECEIVED', 'PENDING')"));

  // The four counts share one type, so swapping two of them would still compile; keep them in the
  // order of the parameters.
  QS_ASSIGN_OR_RETURN(k.operations, operations(conn, today, waiting, k.ready_orders, pickups,
                                               k.pending_deliveries));
  k.status_distribution = status_distribution(conn, ranges.current, k.today_orders);
  k.trend_points = trend_points(conn, today_day, trend_day_count(kind));
  // Stepping back 7 needs at least seven points. trend_day_count gives 7 or 30 and trend_points
  // returns one per day, so this holds; a shorter trend would step before the beginning.
  for (auto it = k.trend_points.end() - 7; it != k.trend_points.end(); ++it) {
    k.sales_7_days.push_back({it->date, it->sales_cents});
  }

  QS_ASSIGN_OR_RETURN(
      k.recent_orders_extended,
      readable_rows<RecentOrderExtended>(
          conn,
          // CROSS JOIN keeps the orders outside, read newest first until ten
          // are found: with the shop's statistics the planner otherwise
          // walks every customer's orders and sorts the whole history.
          "SELECT o.id, o.order_number, c.name, o.grand_total, o.status, o.payment_status, "
          "o.order_date, o.expected_delivery_date FROM orders o CROSS JOIN customers c ON "
          "o.customer_id = c.id ORDER BY o.id DESC LIMIT 10"));
  // Copies the rows just read instead of querying again, so both lists hold the same orders in the
  // same order.
  for (const RecentOrderExtended& o : k.recent_orders_extended) {
    k.recent_orders.push_back({o.order_id, o.order_number, o.customer_name, o.amount, o.status,
                               o.payment_status, o.date});
  }
  return k;
}

}  // namespace qs::reports
