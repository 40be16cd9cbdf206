// The dashboard's figures: the chosen period's sales, collections and order
// count with their change against the previous period, counters that ignore
// the period, today's work queues, the period's orders by status, the daily
// trend and the ten newest orders. Money in cents.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::reports {

struct DailySales {
  std::string date;
  int64_t total_cents = 0;
};
constexpr auto describe_record(std::type_identity<DailySales>) {
  using R = DailySales;
  return record<R>("DailySales", field<&R::date>("date"), field<&R::total_cents>("total_cents"));
}

struct RecentOrder {
  int64_t order_id = 0;
  std::string order_number;
  std::string customer_name;
  int64_t amount = 0;
  std::string status;
  std::string payment_status;
  std::string date;
};
constexpr auto describe_record(std::type_identity<RecentOrder>) {
  using R = RecentOrder;
  return record<R>("RecentOrder", field<&R::order_id>("order_id"),
                   field<&R::order_number>("order_number"),
                   field<&R::customer_name>("customer_name"), field<&R::amount>("amount"),
                   field<&R::status>("status"), field<&R::payment_status>("payment_status"),
                   field<&R::date>("date"));
}

struct RecentOrderExtended {
  int64_t order_id = 0;
  std::string order_number;
  std::string customer_name;
  int64_t amount = 0;
  std::string status;
  std::string payment_status;
  std::string date;
  std::optional<std::string> expected_delivery_date;
};
constexpr auto describe_record(std::type_identity<RecentOrderExtended>) {
  using R = RecentOrderExtended;
  return record<R>("RecentOrderExtended", field<&R::order_id>("order_id"),
                   field<&R::order_number>("order_number"),
                   field<&R::customer_name>("customer_name"), field<&R::amount>("amount"),
                   field<&R::status>("status"), field<&R::payment_status>("payment_status"),
                   field<&R::date>("date"),
                   field<&R::expected_delivery_date>("expected_delivery_date"));
}

// One entry of a work queue: an order (its id, status and order date) or a
// pickup/delivery task (its id, status and scheduled date).
struct OperationsItem {
  int64_t id = 0;
  std::string order_number;
  std::string customer_name;
  std::string detail;
  std::string status;
  std::string date;
};
constexpr auto describe_record(std::type_identity<OperationsItem>) {
  using R = OperationsItem;
  return record<R>("OperationsItem", field<&R::id>("id"), field<&R::order_number>("order_number"),
                   field<&R::customer_name>("customer_name"), field<&R::detail>("detail"),
                   field<&R::status>("status"), field<&R::date>("date"));
}

// Each queue: its full count and at most its first three entries.
struct DashboardOperations {
  int64_t waiting_processing_count = 0;
  std::vector<OperationsItem> waiting_processing_items;
  int64_t ready_pickup_count = 0;
  std::vector<OperationsItem> ready_pickup_items;
  int64_t overdue_count = 0;
  std::vector<OperationsItem> overdue_items;
  int64_t today_pickups_count = 0;
  std::vector<OperationsItem> today_pickups_items;
  int64_t today_deliveries_count = 0;
  std::vector<OperationsItem> today_deliveries_items;
};
constexpr auto describe_record(std::type_identity<DashboardOperations>) {
  using R = DashboardOperations;
  return record<R>(
      "DashboardOperations", field<&R::waiting_processing_count>("waiting_processing_count"),
      field<&R::waiting_processing_items>("waiting_processing_items"),
      field<&R::ready_pickup_count>("ready_pickup_count"),
      field<&R::ready_pickup_items>("ready_pickup_items"),
      field<&R::overdue_count>("overdue_count"), field<&R::overdue_items>("overdue_items"),
      field<&R::today_pickups_count>("today_pickups_count"),
      field<&R::today_pickups_items>("today_pickups_items"),
      field<&R::today_deliveries_count>("today_deliveries_count"),
      field<&R::today_deliveries_items>("today_deliveries_items"));
}

// How many orders hold one status: a row of a count grouped by status.
struct StatusCount {
  std::string status;
  int64_t count = 0;
};
constexpr auto describe_record(std::type_identity<StatusCount>) {
  using R = StatusCount;
  return record<R>("StatusCount", field<&R::status>("status"), field<&R::count>("count"));
}

struct StatusSlice {
  std::string status;
  std::string label;
  int64_t count = 0;
  double percentage = 0;  // of every order of the range, one decimal
  std::string color;
};
constexpr auto describe_record(std::type_identity<StatusSlice>) {
  using R = StatusSlice;
  return record<R>("StatusSlice", field<&R::status>("status"), field<&R::label>("label"),
                   field<&R::count>("count"), field<&R::percentage>("percentage"),
                   field<&R::color>("color"));
}

struct TrendPoint {
  std::string label;  // "Mon 07"
  std::string date;
  int64_t sales_cents = 0;
  int64_t collections_cents = 0;
  int64_t orders_count = 0;
};
constexpr auto describe_record(std::type_identity<TrendPoint>) {
  using R = TrendPoint;
  return record<R>("TrendPoint", field<&R::label>("label"), field<&R::date>("date"),
                   field<&R::sales_cents>("sales_cents"),
                   field<&R::collections_cents>("collections_cents"),
                   field<&R::orders_count>("orders_count"));
}

// The keys beginning "today_" hold the chosen period's current range.
struct DashboardKpis {
  std::string period;
  int64_t today_sales = 0;
  int64_t today_collections = 0;
  int64_t today_orders = 0;
  int64_t active_orders = 0;
  int64_t ready_orders = 0;
  int64_t pending_deliveries = 0;
  int64_t total_outstanding = 0;
  std::vector<DailySales> sales_7_days;
  std::vector<RecentOrder> recent_orders;
  double period_sales_trend_pct = 0;
  double period_collections_trend_pct = 0;
  int64_t total_outstanding_customers = 0;
  DashboardOperations operations;
  std::vector<StatusSlice> status_distribution;
  std::vector<TrendPoint> trend_points;
  std::vector<RecentOrderExtended> recent_orders_extended;
};
constexpr auto describe_record(std::type_identity<DashboardKpis>) {
  using R = DashboardKpis;
  return record<R>(
      "DashboardKpis", field<&R::period>("period"), field<&R::today_sales>("today_sales"),
      field<&R::today_collections>("today_collections"), field<&R::today_orders>("today_orders"),
      field<&R::active_orders>("active_orders"), field<&R::ready_orders>("ready_orders"),
      field<&R::pending_deliveries>("pending_deliveries"),
      field<&R::total_outstanding>("total_outstanding"), field<&R::sales_7_days>("sales_7_days"),
      field<&R::recent_orders>("recent_orders"),
      field<&R::period_sales_trend_pct>("period_sales_trend_pct"),
      field<&R::period_collections_trend_pct>("period_collections_trend_pct"),
      field<&R::total_outstanding_customers>("total_outstanding_customers"),
      field<&R::operations>("operations"), field<&R::status_distribution>("status_distribution"),
      field<&R::trend_points>("trend_points"),
      field<&R::recent_orders_extended>("recent_orders_extended"));
}

// The figures of `period` ("today", "this_week", "this_month"; anything else
// or absent is today, echoed as given or "today"), on the business date of
// the clock (core/clock.h). Reads only.
//
// The period's sales, collections and order count, the counters of all
// orders and today's delivery count, and the lists' queries fail the call
// with SQLite's text. The previous period's totals, the other counts, the
// status counts and the trend count as 0 when their query fails. A queue or
// recent-orders row that does not read is left out (its count unchanged).
// Money shown in a queue entry carries the shop's currency symbol ("AED"
// when none is set).
Result<DashboardKpis> get_dashboard_kpis(const db::Connection& conn,
                                         const std::optional<std::string>& period);

// The change from `previous` to `current` in percent, unrounded; 100 when
// there was nothing before and something now, 0 when neither.
double trend_percent(int64_t current, int64_t previous);

}  // namespace qs::reports
