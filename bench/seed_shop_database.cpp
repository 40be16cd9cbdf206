// Writes the benchmarks' shop database (by default 200,000 orders over three
// years, bench/shop_database.h) as the database of a data folder, for the
// browser benchmarks that run the headless test host on it. The shop is left
// before its first-run set-up, so the caller sets the administrator's
// password with complete_setup.
//
//   seed_shop_database <data folder> [--orders N]
//     (writes <data folder>/database/laundry.db)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "shop_database.h"

using namespace qs::bench;

int main(int argc, char** argv) {
  const ShopSize size = shop_size_from_args(argc, argv);
  // A folder named like an option ("--help") is a mistyped call, not a place to seed.
  if (argc != 2 || std::string_view(argv[1]).starts_with("-")) {
    std::fprintf(stderr, "usage: seed_shop_database <data folder> [--orders N]\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "database";
  const std::filesystem::path file = folder / "laundry.db";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || std::filesystem::exists(file)) {
    std::fprintf(stderr, "seed_shop_database: %s exists or cannot be made\n", file.c_str());
    return 1;
  }
  // Replaced by complete_setup before anyone signs in.
  qs::InstallValues values;
  values.admin_initial_password = "bench-only-password";
  qs::ScopedInstallValues install(values);

  Connection conn = check(Connection::open(file.string()), "open");
  check(qs::db::init_database(conn), "init");
  // The seed is one transaction: with the usual small page cache its index pages
  // spill to the log again and again, and a million orders take most of an hour.
  check(qs::db::execute(conn, "PRAGMA cache_size = -4194304"), "cache");
  const auto started = Clock::now();
  seed(conn, size);
  std::printf("seeded %lld orders into %s in %.1f s\n", static_cast<long long>(size.orders),
              file.c_str(), std::chrono::duration<double>(Clock::now() - started).count());
  return 0;
}
