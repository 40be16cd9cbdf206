// Writes the benchmark shop (bench/shop_database.h: 200,000 orders, their
// payments, 5,000 customers) as the database of a data folder, for
// bench/payments_open.sh to serve with the headless test host. The shop's
// set-up is left open, so the caller picks the administrator's password.
//
//   payments_shop_db <data folder>   (the folder must not hold a database yet)
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "shop_database.h"

using namespace qs::bench;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: payments_shop_db <data folder>\n");
    return 2;
  }
  const std::filesystem::path file = std::filesystem::path(argv[1]) / "database" / "laundry.db";
  std::error_code error;
  if (std::filesystem::exists(file, error)) {
    std::fprintf(stderr, "%s exists already\n", file.c_str());
    return 1;
  }
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", file.parent_path().c_str(),
                 error.message().c_str());
    return 1;
  }
  // The seeded administrator's password is replaced by the set-up; this
  // value only lets the schema set-up run.
  qs::InstallValues values;
  values.admin_initial_password = "bench-only-password";
  qs::ScopedInstallValues install(values);

  Connection conn = check(Connection::open(file.string()), "open");
  check(qs::db::init_database(conn), "init");
  seed(conn);
  for (const char* table : {"orders", "payments", "customers"}) {
    auto count = prepare(conn, (std::string("SELECT COUNT(*) FROM ") + table).c_str());
    check(count.step_row(), "count");
    std::printf("%-10s %lld rows\n", table, static_cast<long long>(*count.get_int(0)));
  }
  return 0;
}
