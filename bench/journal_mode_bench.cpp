// create_order on the 200,000-order database in SQLite's default rollback
// journal and in WAL, both with synchronous FULL: alone, and beside a long
// reader on another connection (a report-like scan over every order line,
// run again as soon as it ends). Each figure comes with the same rows
// written by bare SQLite statements in the same mode, so the ratios show
// what the journal costs and what the command adds.
//
// Usage: journal_mode_bench [orders alone] [orders beside the reader] [--orders N]
//        (default 300 and 40 on the 200,000-order shop)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "db/query_value.h"
#include "shop_database.h"

using namespace qs::bench;

namespace {

struct Figures {
  Timing door;
  Timing bare;
  // The bare rows on a connection opened for each order, as the door opens
  // one per call: a new connection's first commit also syncs the folder.
  Timing bare_new_connection;
};

// Turnover per day over every order line: reads the whole of orders and
// order_items in one statement, as a report over years of orders would.
constexpr const char* kLongRead =
    "SELECT o.order_date, COUNT(*), SUM(i.line_total) FROM orders o JOIN order_items i ON "
    "i.order_id = o.id GROUP BY o.order_date";

void run_long_read(Connection& conn) {
  auto stmt = prepare(conn, kLongRead);
  for (;;) {
    if (!check(stmt.step(), "long read")) break;
  }
}

// Runs kLongRead again and again on its own connection until stopped; keeps
// the time of each run.
class LongReader {
 public:
  explicit LongReader(const std::string& path)
      : conn_(check(Connection::open(path), "open reader")), thread_([this] {
          while (!stop_.load()) {
            const auto start = Clock::now();
            run_long_read(conn_);
            ms_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
          }
        }) {}
  LongReader(const LongReader&) = delete;
  LongReader& operator=(const LongReader&) = delete;
  ~LongReader() { stop(); }

  // Stops after the read in progress; returns the reads' times.
  std::vector<double> stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    return ms_;
  }

 private:
  Connection conn_;
  std::atomic<bool> stop_{false};
  std::vector<double> ms_;
  std::thread thread_;
};

Figures measure(qs::commands::CallContext& ctx, Connection& conn, int orders, int& bare_number) {
  const std::string args = create_order_args();
  Figures f;
  f.door = time_calls(orders, [&](int) { invoke(ctx, "create_order", args); });
  f.bare = time_calls(orders, [&](int) { bare_order(conn, bare_number++); });
  f.bare_new_connection = time_calls(orders, [&](int) {
    Connection fresh = check(Connection::open(ctx.db_path()), "open");
    bare_order(fresh, bare_number++);
  });
  return f;
}

void print_pair(const char* mode, const char* when, const Figures& f, const Figures& rollback) {
  std::printf(
      "%-8s %-14s create_order median %8.3f ms  p99 %8.3f ms | bare median %8.3f ms  "
      "p99 %8.3f ms | door/bare %5.2f | door/bare rollback alone %5.2f\n"
      "%-8s %-14s bare on a new connection per order median %8.3f ms  p99 %8.3f ms\n",
      mode, when, f.door.median_ms, f.door.p99_ms, f.bare.median_ms, f.bare.p99_ms,
      f.door.median_ms / f.bare.median_ms, f.door.median_ms / rollback.bare.median_ms, mode, when,
      f.bare_new_connection.median_ms, f.bare_new_connection.p99_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const ShopSize size = shop_size_from_args(argc, argv);
  const int alone = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const int beside = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
  qs::InstallValues values;
  values.admin_initial_password = "bench-only-password";
  qs::ScopedInstallValues install(values);
  const ScratchDir dir;
  if (!dir.ok()) return 1;

  const std::string rollback_path = dir.file("rollback.db");
  const std::string wal_path = dir.file("wal.db");
  {
    Connection conn = check(Connection::open(rollback_path), "open");
    check(qs::db::init_database(conn), "init");
    seed(conn, size);
    // init_database puts a file in WAL; this one measures the journal before.
    auto set_rollback = prepare(conn, "PRAGMA journal_mode = DELETE");
    check(set_rollback.step_row(), "rollback journal");
  }
  std::filesystem::copy_file(rollback_path, wal_path);
  {
    Connection conn = check(Connection::open(wal_path), "open");
    auto set_wal = prepare(conn, "PRAGMA journal_mode = WAL");
    check(set_wal.step_row(), "wal");
    const std::string mode = check(set_wal.get_text(0), "wal");
    if (mode != "wal") {
      std::fprintf(stderr, "journal_mode stayed %s\n", mode.c_str());
      return 1;
    }
  }
  std::printf("%lld orders seeded; %d orders alone, %d beside the long reader\n",
              static_cast<long long>(size.orders), alone, beside);

  Figures rollback_alone{};
  for (const auto& [mode, path] :
       {std::pair{"rollback", rollback_path}, std::pair{"WAL", wal_path}}) {
    qs::commands::CallContext ctx(path);
    Connection conn = check(Connection::open(path), "open");
    const int64_t sync = check(qs::db::query_int(conn, "PRAGMA synchronous"), "synchronous");
    if (sync != 2) {
      std::fprintf(stderr, "synchronous is %lld, not FULL\n", static_cast<long long>(sync));
      return 1;
    }
    // A first read warms the page cache of this file for both runs.
    run_long_read(conn);
    int bare_number = 0;
    const Figures by_itself = measure(ctx, conn, alone, bare_number);
    if (std::string(mode) == "rollback") rollback_alone = by_itself;
    print_pair(mode, "alone", by_itself, rollback_alone);

    LongReader reader(path);
    const Figures with_reader = measure(ctx, conn, beside, bare_number);
    const std::vector<double> reads = reader.stop();
    print_pair(mode, "beside reader", with_reader, rollback_alone);
    if (!reads.empty()) {
      const Timing r = summarize(reads);
      std::printf("%-8s long reader: %zu reads, median %8.1f ms, p99 %8.1f ms\n", mode,
                  reads.size(), r.median_ms, r.p99_ms);
    }
  }
  return 0;
}
