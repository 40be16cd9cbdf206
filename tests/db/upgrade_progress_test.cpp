// An upgrade tells its caller how far it has come (the window's splash
// shows it), and a kill in the middle of one loses nothing: the next start
// finishes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "db/init_database.h"
#include "db/maintained_figures.h"
#include "db/order_search_index.h"
#include "db/schema.h"
#include "support/initialized_database.h"

namespace qs::db {
namespace {

using qs::testing::ChildProcess;
using Reports = std::vector<std::pair<int, int>>;

class UpgradeProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = open();
    ASSERT_TRUE(init_database(conn).ok());
    for (int i = 1; i <= 20; ++i) {
      ASSERT_TRUE(execute(conn,
                          "INSERT INTO orders (order_number, customer_id, order_date, "
                          "order_timestamp, subtotal, grand_total, amount_paid, payment_status, "
                          "expected_delivery_date, created_by, created_at, updated_at) VALUES (?, "
                          "1, '2026-01-02', 't', 1850, 1850, ?, ?, '2026-01-05', 1, 't', 't')",
                          "ORD-" + std::to_string(i), i % 2 ? 0 : 1850, i % 2 ? "UNPAID" : "PAID")
                      .ok());
      ASSERT_TRUE(execute(conn,
                          "INSERT INTO order_items (order_id, item_name, service_name, quantity, "
                          "unit_price, line_total, created_at) VALUES (?, 'Shirt', 'Wash', 2, "
                          "925, 1850, 't')",
                          conn.last_insert_rowid())
                      .ok());
    }
  }
  Connection open() {
    auto conn = qs::testing::open_test_database(path_);
    EXPECT_TRUE(conn.has_value());
    return std::move(*conn);
  }
  // Records `step` as the file's last schema step.
  void record_step(int64_t step) {
    auto conn = open();
    ASSERT_TRUE(execute_sql(conn, "PRAGMA user_version = " + std::to_string(step)).ok());
  }
  Reports upgrade() {
    auto conn = open();
    Reports reports;
    const Status started =
        init_database(conn, [&](int done, int total) { reports.emplace_back(done, total); });
    EXPECT_TRUE(started.ok()) << started.error().text;
    return reports;
  }
  // Whether the file is whole, at the current step, with every figure and
  // the search index equal to a recount.
  void expect_current_and_whole() {
    auto conn = open();
    EXPECT_EQ(qs::testing::query_text(conn, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(qs::testing::query_count(conn, "PRAGMA user_version"), kSchemaVersion);
    EXPECT_EQ(*figures_differing_from_recount(conn), std::vector<std::string>{});
    EXPECT_EQ(*order_search_index_differences(conn), 0);
  }

  qs::testing::TempDir dir_;
  std::string path_ = qs::testing::shop_database_path(dir_);
  ScopedInstallValues install_{qs::testing::test_install_values()};
};

// From each older step: (0, n) first, one report per piece, (n, n) last;
// an older file has at least as many pieces as a newer one. An up-to-date
// file reports nothing.
TEST_F(UpgradeProgressTest, ReportsEachPieceFromNothingToAll) {
  int previous_total = 0;
  for (int64_t step = kSchemaVersion; step >= 0; --step) {
    SCOPED_TRACE(step);
    record_step(step);
    const Reports reports = upgrade();
    if (step == kSchemaVersion) {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    ASSERT_FALSE(reports.empty());
    const int total = reports.front().second;
    EXPECT_GE(total, previous_total);
    previous_total = total;
    ASSERT_EQ(reports.size(), static_cast<size_t>(total) + 1);
    for (int i = 0; i <= total; ++i) EXPECT_EQ(reports[i], std::make_pair(i, total));
    expect_current_and_whole();
  }
}

// Killed after every piece in turn (the last pieces run in the transaction
// that records the step), the file keeps its older step or has all of the
// new one, and the next start brings it up to date whole.
TEST_F(UpgradeProgressTest, AKillDuringTheUpgradeLosesNothing) {
  record_step(6);
  const int total = static_cast<int>(upgrade().size()) - 1;
  ASSERT_GT(total, 0);
  for (int killed_after = 0; killed_after < total; ++killed_after) {
    SCOPED_TRACE(killed_after);
    record_step(6);
    ChildProcess child([&](int fd) {
      auto conn = Connection::open(path_);
      if (!conn.ok()) return 1;
      const Status started = init_database(*conn, [&](int done, int) {
        if (done != killed_after + 1) return;
        qs::testing::write_all(fd, "killed here\n");
        for (;;) ::pause();
      });
      return started.ok() ? 0 : 1;
    });
    ASSERT_TRUE(child.running());
    ASSERT_EQ(child.read_lines(1), "killed here\n");
    child.kill();
    EXPECT_EQ(child.wait(), -1);
    {
      auto conn = open();
      EXPECT_EQ(qs::testing::query_count(conn, "PRAGMA user_version"), 6);
    }
    upgrade();
    expect_current_and_whole();
  }
}

}  // namespace
}  // namespace qs::db
