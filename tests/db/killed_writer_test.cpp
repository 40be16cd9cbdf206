// A writer killed at any moment (in a commit, in a checkpoint, between two)
// loses no order it had acknowledged, and leaves no order half written nor
// the search indexes or the maintained figures out of step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "child_process.h"
#include "db/init_database.h"
#include "db/maintained_figures.h"
#include "db/order_search_index.h"
#include "db/wal_checkpointer.h"
#include "support/initialized_database.h"

namespace qs::db {
namespace {

using qs::testing::ChildProcess;

constexpr int kLinesPerOrder = 4;

// One order with its lines, a payment and an entry on the customer's
// account in one transaction, as the order engine writes them; the orders
// fall in three months by turns.
Status write_order(Connection& conn, int64_t number) {
  const std::string date = "2026-0" + std::to_string(1 + number % 3) + "-02";
  QS_ASSIGN_OR_RETURN(auto tx, Transaction::begin(conn, Transaction::Mode::kImmediate));
  QS_TRY(execute(conn,
                 "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, "
                 "subtotal, grand_total, created_by, created_at, updated_at) VALUES (?, 1, ?, "
                 "'t', 1850, 1850, 1, 't', 't')",
                 "K-" + std::to_string(number), date));
  QS_TRY(execute(conn,
                 "INSERT INTO customer_account_transactions (customer_id, transaction_type, "
                 "amount, transaction_date, created_at) VALUES (1, 'ADJUSTMENT', 5, ?, 't')",
                 date));
  const int64_t id = conn.last_insert_rowid();
  for (int line = 0; line < kLinesPerOrder; ++line) {
    QS_TRY(execute(conn,
                   "INSERT INTO order_items (order_id, item_name, service_name, quantity, "
                   "unit_price, line_total, created_at) VALUES (?, 'Shirt', 'Wash', 2, 925, "
                   "1850, 't')",
                   id));
  }
  QS_TRY(execute(conn,
                 "INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, "
                 "amount, payment_method, reference_number, created_at) VALUES (?, 1, ?, 't', "
                 "1850, 'CARD', ?, 't')",
                 id, date, "REF-" + std::to_string(number)));
  return tx.commit();
}

// Writes orders from `first` on until killed; after each commit, its number
// on a line of its own. A failure ends it with the failure's text.
int write_orders_until_killed(const std::string& path, int64_t first, int report_fd) {
  auto conn = Connection::open(path);
  if (!conn.ok()) return qs::testing::write_all(report_fd, conn.error().text), 1;
  // Checkpoints every few pages, and on a thread of their own as the
  // program runs them, so that kills land in checkpoints of both kinds too.
  sqlite3_wal_autocheckpoint(conn->handle(), 8);
  WalCheckpointer checkpoints(path, std::chrono::milliseconds(1));
  for (int64_t number = first;; ++number) {
    if (const Status written = write_order(*conn, number); !written.ok()) {
      return qs::testing::write_all(report_fd, written.error().text), 1;
    }
    if (!qs::testing::write_all(report_fd, std::to_string(number) + "\n")) return 1;
  }
}

class KilledWriterTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KilledWriterTest, LosesNoAcknowledgedOrder) {
  qs::testing::TempDir dir;
  ScopedInstallValues install(qs::testing::test_install_values());
  const std::string path = qs::testing::shop_database_path(dir);
  {
    auto conn = qs::testing::open_test_database(path);
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE(init_database(*conn).ok());
    ASSERT_EQ(qs::testing::query_text(*conn, std::string("PRAGMA journal_mode = ") + GetParam()),
              GetParam());
  }

  std::mt19937 rng(20261214);
  std::set<int64_t> acknowledged;
  for (int round = 0; round < 12; ++round) {
    const size_t orders_before_kill = 1 + rng() % 6;
    const useconds_t then = rng() % 4000;
    ChildProcess child(
        [&](int fd) { return write_orders_until_killed(path, round * 100000 + 1, fd); });
    ASSERT_TRUE(child.running());
    std::string lines = child.read_lines(orders_before_kill);
    ::usleep(then);
    child.kill();
    lines += child.read_all();
    EXPECT_EQ(child.wait(), -1) << "the writer stopped by itself: " << lines;
    std::istringstream in(lines);
    for (int64_t number; in >> number;) acknowledged.insert(number);
  }

  auto conn = qs::testing::open_test_database(path);
  ASSERT_TRUE(conn.has_value());
  EXPECT_EQ(qs::testing::query_text(*conn, "PRAGMA integrity_check"), "ok");
  for (const SearchedText text : {SearchedText::kOrderNumbers, SearchedText::kCustomerNames,
                                  SearchedText::kPaymentReferences}) {
    EXPECT_EQ(*search_index_differences(*conn, text), 0);
  }
  const auto differing = figures_differing_from_recount(*conn);
  ASSERT_TRUE(differing.ok());
  EXPECT_TRUE(differing->empty()) << differing->front();
  EXPECT_EQ(qs::testing::query_text(*conn, "PRAGMA journal_mode"), GetParam());
  auto present = Statement::prepare(*conn, "SELECT count(*) FROM orders WHERE order_number = ?");
  ASSERT_TRUE(present.ok());
  for (const int64_t number : acknowledged) {
    present->reset();
    ASSERT_TRUE(present->bind_all("K-" + std::to_string(number)).ok());
    ASSERT_TRUE(present->step_row().ok());
    EXPECT_EQ(present->get_int(0).value(), 1) << "order K-" << number << " is lost";
  }
  EXPECT_GE(acknowledged.size(), 12u);
  EXPECT_EQ(qs::testing::query_count(*conn,
                                     "SELECT count(*) FROM orders o WHERE (SELECT count(*) FROM "
                                     "order_items i WHERE i.order_id = o.id) != " +
                                         std::to_string(kLinesPerOrder)),
            0);
}

// The journal in use, and the one the decision was measured against.
INSTANTIATE_TEST_SUITE_P(Journals, KilledWriterTest, ::testing::Values("wal", "delete"));

}  // namespace
}  // namespace qs::db
