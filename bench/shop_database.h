// A shop-sized database for the benchmarks: by default 200,000 orders spread
// over three years (2023 to 2025) with their lines, payments, history, tasks
// and the shop's expenses, written by plain statements; a larger or smaller
// shop keeps that pace and those proportions over more or fewer days ending
// on 2025-12-31. And the calls the benchmarks time on it. Every failure prints what failed and ends
// the program: a benchmark has nothing to recover.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/install_values.h"
#include "core/password.h"
#include "db/database.h"
#include "db/init_database.h"
#include "page_door.h"
#include "support/order_input.h"
#include "timing.h"

namespace qs::bench {

using qs::db::Connection;
using qs::db::Statement;
using Clock = std::chrono::steady_clock;

inline constexpr int kExpensesPerDay = 5;

// The last business date of every seeded shop.
inline std::chrono::sys_days last_day() {
  return std::chrono::sys_days{std::chrono::year{2025} / 12 / 31};
}

// How big a seeded shop is. Everything grows with its orders at the pace of
// the default shop (200,000 orders over the 1,096 days of 2023 to 2025, about
// 182 a day) and its proportions (one customer per 40 orders), so two sizes
// differ only in how much history they hold.
struct ShopSize {
  static constexpr int64_t kDefaultOrders = 200000;
  static constexpr int64_t kDefaultDays = 1096;
  static constexpr int64_t kOrdersPerCustomer = 40;

  int64_t orders = kDefaultOrders;

  int64_t customers() const { return std::max<int64_t>(1, orders / kOrdersPerCustomer); }
  int64_t days() const {
    return std::max<int64_t>(1, (orders * kDefaultDays + kDefaultOrders - 1) / kDefaultOrders);
  }
  std::chrono::sys_days first_day() const { return last_day() - std::chrono::days{days() - 1}; }
  // The business date of day `day` of the shop's history (0 is its first day).
  std::string date_of(int64_t day) const {
    return qs::format_date(first_day() + std::chrono::days{day});
  }
};

// Takes `--orders N` (N from 1 to 100,000,000) out of the program's arguments,
// leaving the rest for the program; the default size without it. Ends the
// program on a missing or bad N.
inline ShopSize shop_size_from_args(int& argc, char** argv) {
  ShopSize size;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--orders") {
      argv[kept++] = argv[i];
      continue;
    }
    char* end = nullptr;
    const long long n = i + 1 < argc ? std::strtoll(argv[i + 1], &end, 10) : 0;
    if (end == nullptr || *end != '\0' || n < 1 || n > 100000000) {
      std::fprintf(stderr, "--orders takes a number of orders from 1 to 100000000\n");
      std::exit(2);
    }
    size.orders = n;
    ++i;
  }
  argc = kept;
  argv[argc] = nullptr;
  return size;
}

// Takes `--shop-from <data folder>` out of the program's arguments, leaving
// the rest: the folder, or nothing without it. Ends the program when the
// folder is missing.
inline std::optional<std::string> shop_from_args(int& argc, char** argv) {
  std::optional<std::string> from;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--shop-from") {
      argv[kept++] = argv[i];
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "--shop-from takes a data folder that seed_shop_database wrote\n");
      std::exit(2);
    }
    from = argv[++i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return from;
}

inline void check(const qs::Status& status, const char* what) {
  if (!status.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, status.error().text.c_str());
    std::exit(1);
  }
}
template <class T>
T check(qs::Result<T> result, const char* what) {
  if (!result.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, result.error().text.c_str());
    std::exit(1);
  }
  return std::move(result).value();
}

inline Statement prepare(const Connection& conn, const char* sql) {
  return check(Statement::prepare(conn, sql), sql);
}

// A time on business date `date`, as the program's clock writes it.
inline std::string time_on(const std::string& date, const char* clock) {
  return date + "T" + clock + "+00:00";
}

// Seeds customers and orders with realistic proportions: 1-5 lines per order,
// a payment on 70 %, a second payment on 10 %, a task on 30 % (a driver on
// half of them), an expected delivery date two days on, two history rows on
// half of them; and five expenses a day, one in twenty void. Every row is
// stamped with a time of its day, as the program stamps it.
inline void seed(Connection& conn, const ShopSize& size) {
  const int64_t customers = size.customers();
  const int64_t days = size.days();
  std::mt19937 rng(42);
  auto tx = check(qs::db::Transaction::begin(conn), "begin");
  const std::string opened = time_on(size.date_of(0), "08:00:00");
  auto customer = prepare(conn,
                          "INSERT INTO customers (customer_code, name, mobile, created_at, "
                          "updated_at) VALUES (?, ?, ?, ?4, ?4)");
  for (int64_t i = 1; i <= customers; ++i) {
    customer.reset();
    check(customer.bind_all("CUST-" + std::to_string(100000 + i), "Customer " + std::to_string(i),
                            "05" + std::to_string(10000000 + i * 37), opened),
          "bind");
    check(customer.execute(), "customer");
  }
  // A genuine hash: a restore refuses a shop whose accounts could not sign in.
  const std::string driver_hash = check(qs::hash_password("driver"), "hash");
  check(qs::db::execute(conn,
                        "INSERT INTO users (name, username, password_hash, role, created_at, "
                        "updated_at) VALUES ('Driver', 'driver', ?1, 'DRIVER', ?2, ?2)",
                        driver_hash, opened),
        "driver");
  const int64_t driver = conn.last_insert_rowid();
  auto order = prepare(conn,
                       "INSERT INTO orders (order_number, customer_id, order_date, "
                       "order_timestamp, expected_delivery_date, priority, subtotal, grand_total, "
                       "amount_paid, payment_status, status, created_by, created_at, updated_at) "
                       "VALUES (?1, ?2, ?3, ?10, ?4, 'NORMAL', ?5, ?6, ?7, ?8, ?9, 1, ?10, ?10)");
  auto line = prepare(conn,
                      "INSERT INTO order_items (order_id, item_name, service_name, quantity, "
                      "unit_price, line_total, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
  auto history = prepare(conn,
                         "INSERT INTO order_status_history (order_id, previous_status, "
                         "new_status, changed_by, changed_at) VALUES (?, ?, ?, 1, ?)");
  auto payment = prepare(conn,
                         "INSERT INTO payments (order_id, customer_id, payment_date, "
                         "payment_timestamp, amount, payment_method, recorded_by, created_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, 'CASH', 1, ?4)");
  auto task = prepare(conn,
                      "INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, "
                      "assigned_to, status, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                      "?6, ?7, ?7)");
  const char* statuses[] = {"RECEIVED",  "PROCESSING", "READY",    "COMPLETED",
                            "COMPLETED", "COMPLETED",  "CANCELLED"};
  const char* items[] = {"Shirt", "Trousers", "Suit", "Dress", "Bedsheet", "Curtain", "Jacket"};
  const char* services[] = {"Wash", "Dry Clean", "Press"};
  for (int64_t id = 1; id <= size.orders; ++id) {
    const int64_t cust = 1 + rng() % customers + 1;  // the walk-in customer is id 1
    const int lines = 1 + rng() % 5;
    const int64_t day = (id - 1) * days / size.orders;
    const std::string date = size.date_of(day);
    const std::string taken = time_on(date, "09:00:00");
    int64_t subtotal = 0;
    struct Line {
      const char* item;
      const char* service;
      int64_t quantity, price;
    };
    std::vector<Line> order_lines;
    for (int l = 0; l < lines; ++l) {
      order_lines.push_back({items[rng() % 7], services[rng() % 3],
                             1 + static_cast<int64_t>(rng() % 3),
                             500 + static_cast<int64_t>(rng() % 3000)});
      subtotal += order_lines.back().quantity * order_lines.back().price;
    }
    const bool paid = rng() % 10 < 7;
    const bool second = paid && rng() % 10 == 0;
    const int64_t first_amount = second ? subtotal / 2 : subtotal;
    const int64_t amount_paid = paid ? subtotal : 0;
    order.reset();
    check(order.bind_all("ORD-" + std::to_string(100000 + id), cust, date, size.date_of(day + 2),
                         subtotal, subtotal, amount_paid, paid ? "PAID" : "UNPAID",
                         statuses[rng() % 7], taken),
          "bind");
    check(order.execute(), "order");
    for (const Line& l : order_lines) {
      line.reset();
      check(line.bind_all(id, l.item, l.service, l.quantity, l.price, l.quantity * l.price, taken),
            "bind");
      check(line.execute(), "line");
    }
    history.reset();
    check(history.bind_all(id, std::nullopt, "RECEIVED", taken), "bind");
    check(history.execute(), "history");
    if (id % 2 == 0) {
      history.reset();
      check(history.bind_all(id, "RECEIVED", "READY", time_on(date, "17:00:00")), "bind");
      check(history.execute(), "history");
    }
    auto pay = [&](int64_t amount, int n) {
      payment.reset();
      check(
          payment.bind_all(id, cust, date, time_on(date, n == 0 ? "10:00:00" : "10:01:00"), amount),
          "bind");
      check(payment.execute(), "payment");
    };
    if (paid) pay(first_amount, 0);
    if (second) pay(subtotal - first_amount, 1);
    if (rng() % 10 < 3) {
      task.reset();
      const bool assigned = rng() % 2 == 0;
      check(task.bind_all(id, cust, rng() % 2 ? "DELIVERY" : "PICKUP", size.date_of(day + 1),
                          assigned ? std::optional<int64_t>(driver) : std::nullopt,
                          assigned ? "ASSIGNED" : "SCHEDULED", taken),
            "bind");
      check(task.execute(), "task");
    }
  }
  auto expense = prepare(conn,
                         "INSERT INTO expenses (expense_date, category_id, description, amount, "
                         "payment_method, is_void, created_by, created_at, updated_at) VALUES (?1, "
                         "?2, 'Bench expense', ?3, 'CASH', ?4, 1, ?5, ?5)");
  for (int64_t day = 0; day < days; ++day) {
    for (int e = 0; e < kExpensesPerDay; ++e) {
      expense.reset();
      check(expense.bind_all(size.date_of(day), static_cast<int64_t>(1 + rng() % 7),
                             static_cast<int64_t>(1000 + rng() % 50000),
                             static_cast<int64_t>(rng() % 20 == 0),
                             time_on(size.date_of(day), "12:00:00")),
            "bind");
      check(expense.execute(), "expense");
    }
  }
  check(qs::db::execute(conn,
                        "UPDATE number_sequences SET current_value = ? WHERE sequence_key = "
                        "'ORDER'",
                        100000 + size.orders),
        "sequence");
  check(tx.commit(), "commit");
}

// Runs `call(0)` .. `call(n - 1)` and summarizes the time of each, in ms.
inline Timing time_calls(int n, const std::function<void(int)>& call) {
  std::vector<double> ms;
  for (int i = 0; i < n; ++i) {
    const auto start = Clock::now();
    call(i);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return summarize(std::move(ms));
}

inline void print(const char* what, const Timing& t) {
  std::printf("%-44s median %9.3f ms   p99 %9.3f ms\n", what, t.median_ms, t.p99_ms);
}

inline std::string invoke(qs::commands::CallContext& ctx, const char* name,
                          const std::string& args) {
  return page_call(ctx, name, args);
}

// The rows of one 4-line order with its delivery task written by plain statements in one
// transaction: what create_order writes, without its reads and checks.
inline void bare_order(Connection& conn, int64_t n) {
  auto tx = check(qs::db::Transaction::begin(conn, qs::db::Transaction::Mode::kImmediate), "begin");
  check(qs::db::execute(conn,
                        "UPDATE number_sequences SET current_value = current_value + 1, "
                        "updated_at = 't' WHERE sequence_key = 'CUSTOMER'"),
        "sequence");
  check(qs::db::execute(conn,
                        "INSERT INTO orders (order_number, customer_id, order_date, "
                        "order_timestamp, priority, subtotal, grand_total, created_by, "
                        "created_at, updated_at) VALUES (?, 2, 'd', 't', 'NORMAL', 7400, 7400, 1, "
                        "'t', 't')",
                        "BARE-" + std::to_string(n)),
        "order");
  const int64_t id = conn.last_insert_rowid();
  for (int l = 0; l < 4; ++l) {
    check(qs::db::execute(conn,
                          "INSERT INTO order_items (order_id, item_name, service_name, quantity, "
                          "unit_price, line_total, created_at) VALUES (?, 'Shirt', 'Wash', 2, "
                          "925, 1850, 't')",
                          id),
          "line");
  }
  check(qs::db::execute(conn,
                        "INSERT INTO order_status_history (order_id, new_status, changed_by, "
                        "changed_at) VALUES (?, 'RECEIVED', 1, 't')",
                        id),
        "history");
  check(qs::db::execute(conn,
                        "INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, "
                        "status, created_at, updated_at) VALUES (?, 2, 'DELIVERY', 'd', "
                        "'SCHEDULED', 't', 't')",
                        id),
        "task");
  check(qs::db::execute(conn,
                        "INSERT INTO audit_logs (action, entity_type, entity_id, user_id, "
                        "details, created_at) VALUES ('ORDER_CREATED', 'ORDER', ?, 1, '{}', 't')",
                        id),
        "audit");
  check(tx.commit(), "commit");
}

// The arguments of a realistic 4-line create_order with a delivery task:
// the same rows bare_order writes.
inline std::string create_order_args() {
  const nlohmann::json line = qs::testing::order_line(2, 925);
  nlohmann::json input =
      qs::testing::order_input(2, nlohmann::json::array({line, line, line, line}), "2025-06-01");
  input["priority"] = "EXPRESS";
  input["delivery_required"] = true;
  input["discount_type"] = "PERCENT";
  input["discount_value"] = 500;
  input["delivery_charge_cents"] = 500;
  return nlohmann::json{{"input", input}}.dump();
}

// One benchmark's shop: installation values of its own, a scratch folder
// whose database is set up and seeded at `size` (the seeding time printed),
// or a copy of the database of a data folder that seed_shop_database wrote
// (upgraded by this build; the original is never written), the context that
// calls commands on it, and a connection for the benchmark's own
// statements. Ends the program when a step fails.
struct SeededShop {
  explicit SeededShop(ShopSize shop_size = {})
      : size(shop_size),
        install(bench_install_values()),
        ctx(dir.file("laundry.db")),
        conn(check(Connection::open(ctx.db_path()), "open")) {
    check(qs::db::init_database(conn), "init");
    const auto start = Clock::now();
    seed(conn, size);
    // As the shop's next start would: the planner then sees the seeded
    // rows, not the empty file init_database found.
    check(qs::db::refresh_statistics(conn), "statistics");
    std::printf("seeded %lld customers and %lld orders over %lld days in %.1f s\n",
                static_cast<long long>(size.customers()), static_cast<long long>(size.orders),
                static_cast<long long>(size.days()),
                std::chrono::duration<double>(Clock::now() - start).count());
  }

  explicit SeededShop(const std::string& data_folder)
      : install(bench_install_values()),
        ctx(copy_database(data_folder, dir.file("laundry.db"))),
        conn(check(Connection::open(ctx.db_path()), "open")) {
    const auto start = Clock::now();
    check(qs::db::init_database(conn), "init");
    auto orders = prepare(conn, "SELECT COALESCE(MAX(id), 0) FROM orders");
    check(orders.step_row(), "orders");
    size.orders = std::max<int64_t>(1, check(orders.get_int(0), "orders"));
    std::printf("copied %lld orders from %s; set up in %.1f s\n",
                static_cast<long long>(size.orders), data_folder.c_str(),
                std::chrono::duration<double>(Clock::now() - start).count());
  }

  // Copies the data folder's database (and its log, when it holds one) to
  // `file`; returns `file`.
  static std::string copy_database(const std::string& data_folder, const std::string& file) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(data_folder) / "database" / "laundry.db";
    std::error_code error;
    fs::copy_file(from, file, error);
    if (error) {
      std::fprintf(stderr, "cannot copy %s: %s\n", from.c_str(), error.message().c_str());
      std::exit(1);
    }
    const fs::path log = from.string() + "-wal";
    if (fs::exists(log) && fs::file_size(log) > 0) fs::copy_file(log, file + "-wal", error);
    if (error) {
      std::fprintf(stderr, "cannot copy %s: %s\n", log.c_str(), error.message().c_str());
      std::exit(1);
    }
    return file;
  }

  static qs::InstallValues bench_install_values() {
    qs::InstallValues values;
    values.admin_initial_password = "bench-only-password";
    return values;
  }

  ShopSize size;
  qs::ScopedInstallValues install;
  ScratchDir dir;
  qs::commands::CallContext ctx;
  Connection conn;
};

}  // namespace qs::bench
