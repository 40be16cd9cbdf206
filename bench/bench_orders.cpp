// The order engine on a shop-sized database: 200,000 orders (or N) with
// their lines, payments, history and tasks. Reports create_order through the
// page's door beside the same rows written by bare SQLite statements, and
// the read commands' latency (median and 99th percentile).
//
// Usage: bench_orders [--orders N]
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "db/database.h"
#include "shop_database.h"

using namespace qs::bench;

int main(int argc, char** argv) {
  SeededShop shop(shop_size_from_args(argc, argv));
  qs::commands::CallContext& ctx = shop.ctx;
  Connection& conn = shop.conn;
  for (const char* table : {"order_items", "payments", "pickup_delivery", "order_status_history"}) {
    auto count = prepare(conn, (std::string("SELECT COUNT(*) FROM ") + table).c_str());
    check(count.step_row(), "count");
    std::printf("  %-22s %lld rows\n", table, static_cast<long long>(*count.get_int(0)));
  }

  // The first call of the command connection, before any other call warmed its cache.
  print("list_orders search (no match), first call", time_calls(1, [&](int) {
          invoke(ctx, "list_orders", R"({"search":"zzz-none","limit":15,"offset":0})");
        }));

  // create_order: a realistic 4-line order, through the page's door.
  const std::string create_args = qs::bench::create_order_args();
  constexpr int kCreates = 1000;
  const auto door = time_calls(kCreates, [&](int) { invoke(ctx, "create_order", create_args); });
  const auto bare = time_calls(kCreates, [&](int i) { bare_order(conn, i); });
  print("create_order via the page door, per order", door);
  print("same rows, bare SQLite, per order", bare);
  std::printf("ratio (door / bare)                          median %9.2f      p99 %9.2f\n",
              door.median_ms / bare.median_ms, door.p99_ms / bare.p99_ms);

  std::mt19937 rng(7);
  static constexpr const char* kActiveFirstPage = R"({"status":"ACTIVE","limit":15,"offset":0})";
  print("list_orders first page, no search",
        time_calls(200, [&](int) { invoke(ctx, "list_orders", R"({"limit":15,"offset":0})"); }));
  print("list_orders first page, ACTIVE (the screen's default)",
        time_calls(200, [&](int) { invoke(ctx, "list_orders", kActiveFirstPage); }));
  print("list_orders first page, search \"Customer 12\"", time_calls(50, [&](int) {
          invoke(ctx, "list_orders", R"({"search":"Customer 12","limit":15,"offset":0})");
        }));
  print("list_orders first page, search (no match)", time_calls(20, [&](int) {
          invoke(ctx, "list_orders", R"({"search":"zzz-none","limit":15,"offset":0})");
        }));
  print("get_order_details", time_calls(500, [&](int) {
          invoke(ctx, "get_order_details",
                 R"({"orderId":)" + std::to_string(1 + rng() % shop.size.orders) + "}");
        }));
  print("get_outstanding", time_calls(10, [&](int) { invoke(ctx, "get_outstanding", "{}"); }));
  print("list_payments (whole database)",
        time_calls(5, [&](int) { invoke(ctx, "list_payments", "{}"); }));
  // What all logistics loads when it opens (no filter) and with one month's dates.
  print("list_all_pickup_delivery (whole database)",
        time_calls(5, [&](int) { invoke(ctx, "list_all_pickup_delivery", "{}"); }));
  print("list_all_pickup_delivery (one month)", time_calls(50, [&](int) {
          invoke(ctx, "list_all_pickup_delivery",
                 R"({"startDate":"2025-06-01","endDate":"2025-06-30"})");
        }));

  return 0;
}
