// Times init_database on a new file (the first start, administrator hash
// included) and on an existing one (every later start).
//
// Usage: init_database_bench [runs]   (default 10)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double min_ms;
  double median_ms;
  double max_ms;
};

Timing summarize(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2], ms.back()};
}

// Opens `path` and runs init_database on it; returns the milliseconds taken by
// init_database alone, or a negative number after printing the error.
double timed_init(const std::string& path) {
  auto conn = qs::db::Connection::open(path);
  if (!conn.ok()) {
    std::fprintf(stderr, "open %s: %s\n", path.c_str(), conn.error().text.c_str());
    return -1;
  }
  const auto start = Clock::now();
  const qs::Status status = qs::db::init_database(*conn);
  const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
  if (!status.ok()) {
    std::fprintf(stderr, "init_database: %s\n", status.error().text.c_str());
    return -1;
  }
  return elapsed.count();
}

void print(const char* what, const Timing& t, size_t runs) {
  std::printf("%-28s runs %3zu  min %8.2f ms  median %8.2f ms  max %8.2f ms\n", what, runs,
              t.min_ms, t.median_ms, t.max_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  if (const qs::Status loaded = qs::load_install_values(); !loaded.ok()) {
    std::fprintf(stderr, "%s\n", loaded.error().text.c_str());
    return 1;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "qs-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path dir = pattern;
  struct RemoveDir {
    std::filesystem::path dir;
    ~RemoveDir() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } remove_dir{dir};

  std::vector<double> fresh;
  for (int i = 0; i < runs; ++i) {
    const double ms = timed_init((dir / ("new-" + std::to_string(i) + ".db")).string());
    if (ms < 0) return 1;
    fresh.push_back(ms);
  }
  std::vector<double> existing;
  for (int i = 0; i < runs; ++i) {
    const double ms = timed_init((dir / "new-0.db").string());
    if (ms < 0) return 1;
    existing.push_back(ms);
  }
  print("init_database, new file", summarize(fresh), fresh.size());
  print("init_database, existing file", summarize(existing), existing.size());
  return 0;
}
