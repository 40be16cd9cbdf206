// Backup and restore of a 100 MB shop database: backup_now beside the same
// work done by the sqlite3 and zip command-line tools (`.backup` then
// `zip -6`), backup_now while another connection commits every 100 ms, and
// restore_backup (which saves the live database first).
//
//   build/backup_bench [runs] [--shop FILE]   (default 5 runs)
//     --shop: a copy of the shop database FILE (one that
//     build/seed_shop_database wrote, say) instead of the 100 MB one
//   build/backup_bench --backup-of FILE
//     one backup_now of the database FILE where it stands (its archive goes
//     to the backups folder beside its folder, and is deleted), its time
//     printed: bench/backup_compare.sh runs builds in turn with it
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "backup/backup_create.h"
#include "backup/restore.h"
#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "timing.h"

namespace qs::bench {
namespace {

namespace fs = std::filesystem;

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Customers with varied names, addresses and notes until the file holds
// about `target` bytes: text that compresses like a shop's own.
bool fill_database(const std::string& path, uint64_t target) {
  auto conn = db::Connection::open(path);
  if (!conn.ok() || !db::init_database(*conn).ok()) return false;
  static const char* kWords[] = {"Al",     "Marina", "Tower", "Villa",   "Street", "Road",
                                 "Sheikh", "Zayed",  "Park",  "Gardens", "Block",  "Flat",
                                 "Near",   "Mosque", "Mall",  "Silk",    "Suit",   "Shirt"};
  std::mt19937 rng(42);
  auto words = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      s += kWords[rng() % std::size(kWords)];
      s += ' ';
      s += std::to_string(rng() % 1000);
      s += ' ';
    }
    return s;
  };
  int64_t next = 1;
  while (fs::file_size(path) < target) {
    auto tx = db::Transaction::begin(*conn);
    if (!tx.ok()) return false;
    for (int i = 0; i < 20000; ++i, ++next) {
      auto r = db::execute(*conn,
                           "INSERT INTO customers (customer_code, name, mobile, address, notes, "
                           "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           "CUST-" + std::to_string(next), words(2),
                           "05" + std::to_string(10000000 + rng() % 89999999), words(6), words(8),
                           "2026-07-19T12:00:00+00:00", "2026-07-19T12:00:00+00:00");
      if (!r.ok()) return false;
    }
    if (!tx->commit().ok()) return false;
  }
  return true;
}

// The shop database at `shop` copied to `path` (as SQLite reads it, with
// its -wal), then brought to today's schema.
bool copy_shop(const std::string& shop, const std::string& path) {
  auto from = db::Connection::open(shop);
  if (!from.ok()) return false;
  if (!db::execute(*from, "VACUUM INTO ?", path).ok()) return false;
  auto conn = db::Connection::open(path);
  return conn.ok() && db::init_database(*conn).ok();
}

// Prints how long each step of a restore took since the one before.
class StageTimes : public backup::RestoreWatcher {
 public:
  void reached(backup::RestoreStage stage) override {
    static const char* kNames[] = {"unpacked", "checked", "rebuilt", "live saved", "replaced"};
    std::printf("  restore step %-10s %8.1f ms\n", kNames[static_cast<int>(stage)],
                ms_since(last_));
    last_ = std::chrono::steady_clock::now();
  }
  void start() { last_ = std::chrono::steady_clock::now(); }

 private:
  std::chrono::steady_clock::time_point last_;
};

int run(int runs, const std::string& shop) {
  if (Status s = load_install_values(); !s.ok()) {
    std::fprintf(stderr, "%s\n", s.error().text.c_str());
    return 1;
  }
  ScratchDir dir;
  if (!dir.ok()) return 1;
  fs::create_directories(dir.file("data/database"));
  const std::string db = dir.file("data/database/laundry.db");
  if (!(shop.empty() ? fill_database(db, 100ull << 20) : copy_shop(shop, db))) return 1;
  std::printf("database: %.1f MB\n", fs::file_size(db) / 1048576.0);

  std::vector<double> ours, tools, beside_writer, restores;
  std::string last;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    auto name = backup::backup_now(db, std::nullopt);
    ours.push_back(ms_since(start));
    if (!name.ok()) return std::fprintf(stderr, "%s\n", name.error().text.c_str()), 1;
    last = *name;

    const std::string copy = dir.file("tool-copy.db"), zip = dir.file("tool.zip");
    fs::remove(copy);
    fs::remove(zip);
    const std::string cmd = "sqlite3 '" + db + "' \".backup '" + copy + "'\" && zip -q -6 -j '" +
                            zip + "' '" + copy + "'";
    start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) return 1;
    tools.push_back(ms_since(start));
  }
  std::printf("archive: %.1f MB (zip -6: %.1f MB)\n",
              fs::file_size(dir.file("data/backups/" + last)) / 1048576.0,
              fs::file_size(dir.file("tool.zip")) / 1048576.0);

  {
    std::atomic<int> commits{0};
    std::jthread writer([&](std::stop_token stop) {
      auto conn = db::Connection::open(db);
      while (!stop.stop_requested()) {
        if (db::execute_sql(*conn, "INSERT INTO expense_categories (name) VALUES ('w' || random())")
                .ok()) {
          ++commits;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    for (int i = 0; i < runs; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (!backup::backup_now(db, std::nullopt).ok()) return 1;
      beside_writer.push_back(ms_since(start));
    }
    writer.request_stop();
    std::printf("writer commits during those backups: %d\n", commits.load());
  }

  StageTimes stages;
  backup::ScopedRestoreWatcher watch(stages);
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    stages.start();
    if (Status s = backup::restore_backup(db, last); !s.ok()) {
      return std::fprintf(stderr, "%s\n", s.error().text.c_str()), 1;
    }
    restores.push_back(ms_since(start));
  }

  const Timing a = summarize(ours), b = summarize(tools), c = summarize(beside_writer),
               d = summarize(restores);
  print("backup_now", a, ours.size());
  print("sqlite3 .backup + zip -6", b, tools.size());
  print("backup_now beside a writer", c, beside_writer.size());
  print("restore_backup", d, restores.size());
  std::printf("p99: backup_now %.1f ms, tools %.1f ms, beside writer %.1f ms, restore %.1f ms\n",
              a.p99_ms, b.p99_ms, c.p99_ms, d.p99_ms);
  std::printf("ratio backup_now / tools (median): %.2f\n", a.median_ms / b.median_ms);
  return 0;
}

// One backup_now of `db`, whose archive is deleted again so that the
// next call finds the folder as this one did.
int backup_once(const std::string& db) {
  if (Status s = load_install_values(); !s.ok()) {
    std::fprintf(stderr, "%s\n", s.error().text.c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  auto name = backup::backup_now(db, std::nullopt);
  const double ms = ms_since(start);
  if (!name.ok()) return std::fprintf(stderr, "%s\n", name.error().text.c_str()), 1;
  const fs::path archive = fs::path(db).parent_path().parent_path() / "backups" / *name;
  std::printf("backup_now %.1f ms, archive %.1f MB\n", ms, fs::file_size(archive) / 1048576.0);
  fs::remove(archive);
  return 0;
}

}  // namespace
}  // namespace qs::bench

int main(int argc, char** argv) {
  int runs = 5;
  std::string shop;
  if (argc == 3 && std::string_view(argv[1]) == "--backup-of") {
    return qs::bench::backup_once(argv[2]);
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--shop" && i + 1 < argc) {
      shop = argv[++i];
    } else if (const int n = std::atoi(arg.c_str()); n > 0 && std::to_string(n) == arg) {
      runs = n;
    } else {
      std::fprintf(stderr,
                   "usage: backup_bench [runs] [--shop <a shop's laundry.db>]\n"
                   "       backup_bench --backup-of <a shop's laundry.db>\n");
      return 2;
    }
  }
  return qs::bench::run(runs, shop);
}
