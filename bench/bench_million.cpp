// The figures that grew with a shop's history, on two shops side by side:
// each call is timed on the smaller and the larger shop in turn, so a load
// that comes and goes weighs on both alike. Prints per figure the median and
// 99th percentile on each shop and their ratio, and the first call of each
// report page on a connection of its own (the first call after a start).
//
// Usage: bench_million <smaller data folder> <larger data folder> [--runs N]
//                      [--only TEXT]
//   each a data folder that seed_shop_database wrote, copied first (and
//   upgraded by this build; the originals are never written); --runs: warm
//   calls per figure and shop (default 21); --only: just the figures whose
//   name holds TEXT.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shop_database.h"

using namespace qs::bench;

namespace {

struct Figure {
  const char* what;
  const char* command;
  // The arguments for a shop of `payments` payments.
  std::string (*args)(int64_t payments);
};

// A page at the depth of offset 500,000 in a million-order shop's register
// (about 770,000 payments), at the same relative depth in a smaller one.
std::string deep_page(int64_t payments) {
  return R"({"limit":50,"offset":)" + std::to_string(payments * 500000 / 770000) + "}";
}

const Figure kFigures[] = {
    {"list_payments_page, first page", "list_payments_page",
     [](int64_t) -> std::string { return R"({"limit":50,"offset":0})"; }},
    {"list_payments_page, offset 500,000 (scaled)", "list_payments_page", deep_page},
    {"list_payments_page, search \"Customer 12\"", "list_payments_page",
     [](int64_t) -> std::string { return R"({"limit":50,"offset":0,"search":"Customer 12"})"; }},
    {"list_payments_page, search matching nothing", "list_payments_page",
     [](int64_t) -> std::string { return R"({"limit":50,"offset":0,"search":"zzz-none"})"; }},
    {"get_report_sales_page, all time", "get_report_sales_page",
     [](int64_t) -> std::string { return R"({"limit":200,"offset":0})"; }},
    {"get_report_orders_page, all time", "get_report_orders_page",
     [](int64_t) -> std::string { return R"({"status":"ALL","limit":200,"offset":0})"; }},
    {"get_report_collections_page, all time", "get_report_collections_page",
     [](int64_t) -> std::string { return R"({"limit":200,"offset":0})"; }},
    {"get_outstanding_page, first page", "get_outstanding_page",
     [](int64_t) -> std::string { return R"({"limit":200,"offset":0})"; }},
    {"get_outstanding_page, search \"Customer 12\"", "get_outstanding_page",
     [](int64_t) -> std::string { return R"({"limit":200,"offset":0,"search":"Customer 12"})"; }},
    {"get_outstanding, whole (CSV and print)", "get_outstanding",
     [](int64_t) -> std::string { return "{}"; }},
    {"list_orders, search \"77\"", "list_orders",
     [](int64_t) -> std::string { return R"({"search":"77","limit":15,"offset":0})"; }},
    {"list_orders, search \"Customer 12\"", "list_orders",
     [](int64_t) -> std::string { return R"({"search":"Customer 12","limit":15,"offset":0})"; }},
    {"list_orders, search matching nothing", "list_orders",
     [](int64_t) -> std::string { return R"({"search":"zzz-none","limit":15,"offset":0})"; }},
};

int64_t payments_of(Connection& conn) {
  auto count = prepare(conn, "SELECT COUNT(*) FROM payments");
  check(count.step_row(), "payments");
  return check(count.get_int(0), "payments");
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21;
  std::string_view only;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (std::string_view(argv[i]) == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      folders.emplace_back(argv[i]);
    }
  }
  if (folders.size() != 2 || runs < 1) {
    std::fprintf(stderr,
                 "usage: bench_million <smaller data folder> <larger data folder> "
                 "[--runs N] [--only TEXT]\n");
    return 2;
  }
  SeededShop small(folders[0]);
  SeededShop large(folders[1]);
  SeededShop* shops[] = {&small, &large};
  const int64_t payments[] = {payments_of(small.conn), payments_of(large.conn)};

  // The first call of each report page on a fresh connection, alternated.
  std::printf("%-46s %12s %12s %7s\n", "first call on a new connection", "smaller", "larger",
              "ratio");
  for (const Figure& f : kFigures) {
    if (!std::string_view(f.command).starts_with("get_report")) continue;
    if (std::string_view(f.what).find(only) == std::string_view::npos) continue;
    double ms[2];
    for (int s = 0; s < 2; ++s) {
      qs::commands::CallContext fresh(shops[s]->ctx.db_path());
      const auto start = Clock::now();
      invoke(fresh, f.command, f.args(payments[s]));
      ms[s] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    std::printf("%-46s %9.1f ms %9.1f ms %6.2fx\n", f.what, ms[0], ms[1], ms[1] / ms[0]);
  }

  std::printf("\n%-46s %26s %26s %7s\n", "warm median / p99", "smaller", "larger", "ratio");
  // The larger shop's medians of the register's first and deep pages.
  double first_page_ms = 0;
  double deep_page_ms = 0;
  for (const Figure& f : kFigures) {
    if (std::string_view(f.what).find(only) == std::string_view::npos) continue;
    std::vector<double> ms[2];
    const std::string args[2] = {f.args(payments[0]), f.args(payments[1])};
    for (int s = 0; s < 2; ++s) invoke(shops[s]->ctx, f.command, args[s]);  // warm-up
    for (int r = 0; r < runs; ++r) {
      for (int s = 0; s < 2; ++s) {
        const auto start = Clock::now();
        invoke(shops[s]->ctx, f.command, args[s]);
        ms[s].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    }
    const Timing a = summarize(std::move(ms[0]));
    const Timing b = summarize(std::move(ms[1]));
    std::printf("%-46s %9.2f / %9.2f ms %9.2f / %9.2f ms %6.2fx\n", f.what, a.median_ms, a.p99_ms,
                b.median_ms, b.p99_ms, b.median_ms / a.median_ms);
    if (&f == &kFigures[0]) first_page_ms = b.median_ms;
    if (&f == &kFigures[1]) deep_page_ms = b.median_ms;
  }
  if (first_page_ms > 0 && deep_page_ms > 0) {
    std::printf("\nlarger shop, register page at the deep offset / first page: %.2fx\n",
                deep_page_ms / first_page_ms);
  }
  return 0;
}
