// The customer book and the catalogue on a shop-sized database (5,000
// customers, 200,000 orders): the customer list's first page with and
// without the outstanding filter, the busiest customer's details and
// ledger, the customer CSV import of 10,000 rows beside the same rows
// committed one per row, and the price-matrix import of 1,000 items × 12
// services. Reports the median and the 99th percentile.
//
// Usage: bench_customers [--orders N]   (one customer per 40 orders)
#include <chrono>
#include <cstdio>
#include <string>

#include "customers/customer_import.h"
#include "shop_database.h"

namespace {

using namespace qs::bench;

constexpr int kImportRows = 10000;

std::string json_text(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

constexpr const char* kCustomerHeader = "Name,Mobile,Email,Area,Type,Opening Balance\n";

// One customer record with a mobile of its own per `batch`.
std::string customer_row(int batch, int i) {
  return "Imported " + std::to_string(i) + ",+9715" + std::to_string(batch) +
         std::to_string(1000000 + i) + ",c" + std::to_string(i) + "@x.ae,Area " +
         std::to_string(i % 40) + ",Regular," + std::to_string(i % 7 == 0 ? 125 : 0) + "\n";
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  SeededShop shop(shop_size_from_args(argc, argv));
  qs::commands::CallContext& ctx = shop.ctx;
  Connection& conn = shop.conn;

  print("get_customers first page",
        time_calls(200, [&](int) { invoke(ctx, "get_customers", R"({"limit":15,"offset":0})"); }));
  print("get_customers first page, outstanding", time_calls(200, [&](int) {
          invoke(ctx, "get_customers", R"({"hasOutstanding":true,"limit":15,"offset":0})");
        }));
  print("get_customers page 100, outstanding", time_calls(50, [&](int) {
          invoke(ctx, "get_customers", R"({"hasOutstanding":true,"limit":15,"offset":1500})");
        }));
  print("get_customers search \"Customer 42\"", time_calls(100, [&](int) {
          invoke(ctx, "get_customers", R"({"search":"Customer 42","limit":15,"offset":0})");
        }));
  int64_t busiest_id = 0;
  {
    // Finalised at once: a statement left open would pin this connection to
    // an old snapshot and refuse its later writes.
    auto busiest = prepare(conn,
                           "SELECT customer_id, COUNT(*) FROM orders GROUP BY customer_id ORDER BY "
                           "COUNT(*) DESC LIMIT 1");
    check(busiest.step_row(), "busiest");
    busiest_id = *busiest.get_int(0);
    std::printf("busiest customer: %lld orders\n", static_cast<long long>(*busiest.get_int(1)));
  }
  print("get_customer_details, busiest", time_calls(100, [&](int) {
          invoke(ctx, "get_customer_details",
                 R"({"customerId":)" + std::to_string(busiest_id) + "}");
        }));

  // The import: one transaction with a savepoint per row, beside one commit per row.
  std::string csv = kCustomerHeader;
  for (int i = 0; i < kImportRows; ++i) csv += customer_row(1, i);
  const std::string args = R"({"csvContent":)" + json_text(csv) + R"(,"operatorId":1})";
  const auto one_tx = Clock::now();
  invoke(ctx, "import_customers_csv", args);
  const double one_tx_s = seconds_since(one_tx);
  const auto per_row = Clock::now();
  for (int i = 0; i < kImportRows; ++i) {
    auto tx =
        check(qs::db::Transaction::begin(conn, qs::db::Transaction::Mode::kImmediate), "begin");
    check(qs::customers::import_customers_csv(conn, kCustomerHeader + customer_row(2, i), 1),
          "import");
    check(tx.commit(), "commit");
  }
  const double per_row_s = seconds_since(per_row);
  std::printf("import_customers_csv %d rows, one transaction   %8.3f s\n", kImportRows, one_tx_s);
  std::printf("the same rows, one commit per row               %8.3f s\n", per_row_s);
  std::printf("ratio (per-row time / one-transaction time)     %8.1f\n", per_row_s / one_tx_s);

  // The price matrix: 1,000 items × the 12 seeded services.
  std::string matrix =
      "Category,Item Code,Item Name,Wash & Fold,Wash & Iron,Steam Press,Iron Only,Dry Clean,"
      "Starch & Iron,Roll Polish,Petrol Wash,Leather Clean,Shoe Polish,Stain Removal,Premium "
      "Care\n";
  for (int i = 0; i < 1000; ++i) {
    matrix += "Bench " + std::to_string(i % 20) + ",BENCH-" + std::to_string(i) + ",Item " +
              std::to_string(i);
    for (int s = 0; s < 12; ++s) matrix += "," + std::to_string(1 + (i + s) % 40) + ".50";
    matrix += "\n";
  }
  const std::string matrix_args = R"({"csvContent":)" + json_text(matrix) + R"(,"operatorId":1})";
  print("import_pricing_csv 1,000 items x 12 services",
        time_calls(5, [&](int) { invoke(ctx, "import_pricing_csv", matrix_args); }));
  return 0;
}
