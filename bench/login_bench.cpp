// Times login of an active account against a bare Argon2id hash with the
// same costs (m=19456 KiB, t=2, p=1), and reports their ratio: what login
// costs beyond the password check itself.
//
// Usage: login_bench [runs]   (default 20)
#include <argon2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "timing.h"
#include "users/accounts.h"
#include "users/login.h"

namespace {

using Clock = std::chrono::steady_clock;
// Account creation, the login and the bare hash share this one password, so both loops hash the
// same input.
constexpr const char* kPassword = "bench-Passw0rd";

// Reads the clock at the moment of the call, so it must come directly after the work being timed.
double elapsed_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, so "abc" and "-3" both end up as 1 run. Each
  // sample list therefore holds at least one time.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  if (const qs::Status loaded = qs::load_install_values(); !loaded.ok()) {
    std::fprintf(stderr, "%s\n", loaded.error().text.c_str());
    return 1;
  }
  // Declared before the connection, so it is destroyed after it, once the database has been
  // closed.
  const qs::bench::ScratchDir dir;
  if (!dir.ok()) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string path = dir.file("laundry.db");
  auto opened = qs::db::Connection::open(path);
  if (!opened.ok()) {
    std::fprintf(stderr, "open: %s\n", opened.error().text.c_str());
    return 1;
  }
  qs::db::Connection& conn = *opened;
  if (const qs::Status status = qs::db::init_database(conn); !status.ok()) {
    std::fprintf(stderr, "init_database: %s\n", status.error().text.c_str());
    return 1;
  }
  if (const qs::Status created =
          qs::users::create_user(conn, {"Bench", "bench", kPassword, {}, {}, "CASHIER"});
      !created.ok()) {
    std::fprintf(stderr, "create_user: %s\n", created.error().text.c_str());
    return 1;
  }

  std::vector<double> logins;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    const auto result = qs::users::login(conn, "bench", kPassword);
    // The time is taken before the result is looked at, so the error check stays out of the
    // sample.
    logins.push_back(elapsed_ms(start));
    if (!result.ok()) {
      std::fprintf(stderr, "login: %s\n", result.error().text.c_str());
      return 1;
    }
  }

  // The salt is fixed, so each run of the bare hash does identical work.
  const std::array<uint8_t, 16> salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::array<uint8_t, 32> hash{};
  std::vector<double> bare;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    // The arguments go passes, then memory in KiB, then lanes: t, m, p, and not the m, t, p order
    // used above.
    const int rc =
        argon2id_hash_raw(2, 19456, 1, kPassword, std::char_traits<char>::length(kPassword),
                          salt.data(), salt.size(), hash.data(), hash.size());
    bare.push_back(elapsed_ms(start));
    if (rc != ARGON2_OK) {
      std::fprintf(stderr, "argon2id_hash_raw: %s\n", argon2_error_message(rc));
      return 1;
    }
  }

  const qs::bench::Timing login_t = qs::bench::summarize(logins);
  const qs::bench::Timing bare_t = qs::bench::summarize(bare);
  qs::bench::print("login", login_t, logins.size());
  qs::bench::print("bare Argon2id hash", bare_t, bare.size());
  // Medians of 30 ms and 25 ms would print 1.200, meaning that login takes a fifth longer than the
  // hash alone.
  std::printf("login / bare hash (medians)  %.3f\n", login_t.median_ms / bare_t.median_ms);
  return 0;
}
