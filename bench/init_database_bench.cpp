// Times init_database on a new file (the first start, administrator hash
// included) and on an existing one (every later start); or, with --upgrade,
// the one start that brings an older file (a copy of a seeded shop, which
// it changes) up to the current schema step, and the start after it.
//
// Usage: init_database_bench [runs]   (default 10)
//        init_database_bench --upgrade <copy of an older database file>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "timing.h"

namespace {

using qs::bench::print;
using qs::bench::ScratchDir;
using qs::bench::summarize;
using Clock = std::chrono::steady_clock;

// Opens `path` and runs init_database on it; returns the milliseconds taken by
// init_database alone, or a negative number after printing the error. An
// upgrade prints when each of its long pieces of work ended.
double timed_init(const std::string& path) {
  auto conn = qs::db::Connection::open(path);
  if (!conn.ok()) {
    std::fprintf(stderr, "open %s: %s\n", path.c_str(), conn.error().text.c_str());
    return -1;
  }
  const auto start = Clock::now();
  const qs::Status status = qs::db::init_database(*conn, [start](int done, int total) {
    const std::chrono::duration<double, std::milli> at = Clock::now() - start;
    std::printf("  upgrade piece %d of %d done at %.0f ms\n", done, total, at.count());
  });
  const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
  if (!status.ok()) {
    std::fprintf(stderr, "init_database: %s\n", status.error().text.c_str());
    return -1;
  }
  return elapsed.count();
}

}  // namespace

int main(int argc, char** argv) {
  if (const qs::Status loaded = qs::load_install_values(); !loaded.ok()) {
    std::fprintf(stderr, "%s\n", loaded.error().text.c_str());
    return 1;
  }
  if (argc == 3 && std::string(argv[1]) == "--upgrade") {
    for (const char* what :
         {"init_database, upgrading the file", "init_database, the next start"}) {
      const double ms = timed_init(argv[2]);
      if (ms < 0) return 1;
      print(what, summarize({ms}), 1);
    }
    return 0;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const ScratchDir dir;
  if (!dir.ok()) {
    std::perror("mkdtemp");
    return 1;
  }

  std::vector<double> fresh;
  for (int i = 0; i < runs; ++i) {
    const double ms = timed_init(dir.file("new-" + std::to_string(i) + ".db"));
    if (ms < 0) return 1;
    fresh.push_back(ms);
  }
  std::vector<double> existing;
  for (int i = 0; i < runs; ++i) {
    const double ms = timed_init(dir.file("new-0.db"));
    if (ms < 0) return 1;
    existing.push_back(ms);
  }
  print("init_database, new file", summarize(fresh), fresh.size());
  print("init_database, existing file", summarize(existing), existing.size());
  return 0;
}
