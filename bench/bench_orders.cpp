// The order engine on a shop-sized database: 200,000 orders (or N) with
// their lines, payments, history and tasks. Reports create_order through the
// page's door beside the same rows written by bare SQLite statements, and
// the read commands' latency (median and 99th percentile).
//
// Usage: bench_orders [--orders N | --shop-from <data folder>] [--creates N]
//   --shop-from: a copy of a shop that seed_shop_database wrote, instead of
//                seeding one (minutes at a million orders);
//   --creates:   how many orders create_order makes with checkpoints on the
//                writer and as many with checkpoints on their own thread
//                (default 1,000).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/wal_checkpointer.h"
#include "orders/order_queries.h"
#include "shop_database.h"

using namespace qs::bench;

// Takes `--creates N` out of the arguments; `fallback` without it.
int creates_from_args(int& argc, char** argv, int fallback) {
  int creates = fallback;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--creates") {
      argv[kept++] = argv[i];
      continue;
    }
    creates = i + 1 < argc ? std::atoi(argv[++i]) : 0;
    if (creates < 1) {
      std::fprintf(stderr, "--creates takes a number of orders of at least 1\n");
      std::exit(2);
    }
  }
  argc = kept;
  return creates;
}

int main(int argc, char** argv) {
  const int creates = creates_from_args(argc, argv, 1000);
  const std::optional<std::string> from = shop_from_args(argc, argv);
  const ShopSize size = shop_size_from_args(argc, argv);
  SeededShop shop = from ? SeededShop(*from) : SeededShop(size);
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

  // The statement the search ran before it had an index of its own: a walk
  // over every order's number and customer, newest first. First on a
  // connection of its own, then warm.
  {
    Connection walker = check(Connection::open(ctx.db_path()), "open");
    auto walk = [&](int) {
      auto stmt = prepare(walker,
                          "SELECT o.id FROM orders o INDEXED BY idx_orders_search JOIN customers "
                          "c ON o.customer_id = c.id WHERE 1=1 AND (o.order_number LIKE ? OR "
                          "o.customer_id IN (SELECT id FROM customers WHERE name LIKE ? OR mobile "
                          "LIKE ?)) ORDER BY o.id DESC LIMIT 15 OFFSET 0");
      check(stmt.bind_all("%zzz-none%", "%zzz-none%", "%zzz-none%"), "bind");
      while (check(stmt.step(), "walk")) {
      }
    };
    print("search (no match) walking every order, first", time_calls(1, walk));
    print("search (no match) walking every order", time_calls(20, walk));
  }
  print("list_orders search (no match), second call", time_calls(20, [&](int) {
          invoke(ctx, "list_orders", R"({"search":"zzz-none","limit":15,"offset":0})");
        }));
  // A search too short for a run of the order numbers' index, first on a
  // connection of its own, as a first call after a start is.
  {
    Connection fresh = check(Connection::open(ctx.db_path()), "open");
    qs::orders::OrderListFilter filter;
    filter.search = "zq";
    print("list_orders search (no match, 2 characters), first", time_calls(1, [&](int) {
            check(qs::orders::list_orders(fresh, filter, 15, 0), "list_orders");
          }));
  }
  print("list_orders search (no match, 2 characters)", time_calls(20, [&](int) {
          invoke(ctx, "list_orders", R"({"search":"zq","limit":15,"offset":0})");
        }));
  print("list_orders search (no match, 1 character)", time_calls(20, [&](int) {
          invoke(ctx, "list_orders", R"({"search":"q","limit":15,"offset":0})");
        }));
  print("list_orders search \"ORD-1000\" (oldest orders)", time_calls(5, [&](int) {
          invoke(ctx, "list_orders", R"({"search":"ORD-1000","limit":15,"offset":0})");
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

  // Checkpoints on the writer alone (the commit that takes the log past
  // 1,000 pages copies it) against checkpoints also on their own thread, in
  // alternate blocks so that both meet the same load of the machine.
  {
    std::vector<double> on_writer, on_thread, bare_on_thread;
    // The writer's own checkpoints, timed: SQLite's rule (a commit that
    // leaves 1,000 pages or more in the log copies it) run by a hook that
    // notes how long each copy held the commit up.
    struct WriterCheckpoints {
      std::vector<double>* into = nullptr;
    } hook;
    std::vector<double> writer_copies_alone, writer_copies_with_thread;
    sqlite3_wal_hook(
        check(ctx.connection(), "connection")->handle(),
        [](void* arg, sqlite3* db, const char* name, int pages) {
          if (pages < 1000) return SQLITE_OK;
          const auto start = Clock::now();
          sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
          static_cast<WriterCheckpoints*>(arg)->into->push_back(
              std::chrono::duration<double, std::milli>(Clock::now() - start).count());
          return SQLITE_OK;
        },
        &hook);
    constexpr int kBlock = 500;
    auto run_block = [&](std::vector<double>& into, int n, const std::function<void(int)>& call) {
      for (int i = 0; i < n; ++i) {
        const auto start = Clock::now();
        call(i);
        into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    };
    const auto create = [&](int) { invoke(ctx, "create_order", create_args); };
    for (int done = 0; done < creates; done += kBlock) {
      const int n = std::min(kBlock, creates - done);
      hook.into = &writer_copies_alone;
      run_block(on_writer, n, create);
      qs::db::WalCheckpointer checkpoints(ctx.db_path());
      hook.into = &writer_copies_with_thread;
      run_block(on_thread, n, create);
      // What the machine itself gives: the same rows by bare statements.
      run_block(bare_on_thread, n, [&](int i) { bare_order(conn, kCreates + done + i); });
    }
    for (const auto& [what, ms] :
         {std::pair{"create_order, checkpoints on the writer only", &on_writer},
          std::pair{"create_order, and on their own thread", &on_thread},
          std::pair{"bare rows, and on their own thread", &bare_on_thread}}) {
      const Timing t = summarize(*ms);
      const auto over = [&](double limit) {
        return std::count_if(ms->begin(), ms->end(), [&](double v) { return v > limit; });
      };
      std::printf(
          "%-44s median %9.3f ms   p99 %9.3f ms   max %9.3f ms   over 20 ms %ld, over 50 ms %ld   "
          "(%zu orders)\n",
          what, t.median_ms, t.p99_ms, t.max_ms, static_cast<long>(over(20)),
          static_cast<long>(over(50)), ms->size());
    }
    for (const auto& [what, ms] :
         {std::pair{"the writer's own checkpoints, alone", &writer_copies_alone},
          std::pair{"the writer's own checkpoints, with the thread", &writer_copies_with_thread}}) {
      if (ms->empty()) continue;
      const Timing t = summarize(*ms);
      std::printf("%-44s median %9.3f ms   p99 %9.3f ms   max %9.3f ms   (%zu checkpoints)\n", what,
                  t.median_ms, t.p99_ms, t.max_ms, ms->size());
    }
  }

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
  // The screens' first pages, and the register's totals as they were summed
  // over every payment before the database kept them.
  print("list_payments_page first 200 (no filter)", time_calls(20, [&](int) {
          invoke(ctx, "list_payments_page", R"({"limit":200,"offset":0})");
        }));
  // The register's search, matching nothing, few or many payments, and a
  // method no payment holds.
  for (const auto& [label, args] :
       {std::pair{"list_payments_page first 200, search (no match)", R"("search":"zzz-none")"},
        std::pair{"list_payments_page first 200, search (no match, 2 characters)",
                  R"("search":"zq")"},
        std::pair{"list_payments_page first 200, search \"ORD-1000\"", R"("search":"ORD-1000")"},
        std::pair{"list_payments_page first 200, search \"Customer 12\"",
                  R"("search":"Customer 12")"},
        std::pair{"list_payments_page first 200, method CARD (none)", R"("method":"CARD")"}}) {
    const std::string page_args = std::string("{") + args + R"(,"limit":200,"offset":0})";
    print(label, time_calls(10, [&](int) { invoke(ctx, "list_payments_page", page_args); }));
  }
  print("list_payments, search (no match)",
        time_calls(10, [&](int) { invoke(ctx, "list_payments", R"({"search":"zzz-none"})"); }));
  print("the same totals summed over every payment", time_calls(20, [&](int) {
          auto stmt = prepare(conn,
                              "SELECT COUNT(*), COALESCE(SUM(CASE WHEN p.is_void = 0 THEN "
                              "p.amount END), 0) FROM payments p WHERE 1=1");
          check(stmt.step_row(), "totals");
        }));
  print("list_all_pickup_delivery_page first 200", time_calls(20, [&](int) {
          invoke(ctx, "list_all_pickup_delivery_page", R"({"limit":200,"offset":0})");
        }));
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
