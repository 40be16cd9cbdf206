// The maintained figures against a full recount, after each way a shop's
// orders, lines and expenses change, and after writers racing each other.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "db/maintained_figures.h"
#include "reports_fixture.h"

namespace qs::testing {
namespace {

// Checks that the shop's maintained figure tables stay equal to figures counted afresh from the
// rows they summarise. The fixture holds two customers; tests write through commands and plain
// SQL, then ask differing() which tables disagree, an empty string meaning none. One test walks a
// chain of steps that build on each other, two spoil the figures and let init_database set them up
// again, and the last lets four threads write at once. Fixed amounts asserted beside the recount
// show that there were real rows to count.
class MaintainedFiguresTest : public ReportsTest {
 protected:
  // Tax is off so that an order's total is the plain sum of its lines: 2 x 1500 + 4000 gives the
  // 7000 asserted below.
  void SetUp() override {
    ReportsTest::SetUp();
    set_setting("tax_enabled", "false");
    customer_ = add_customer("Amal", "0501234567");
    other_ = add_customer("Bilal", "0559876543");
  }

  // The figure tables that differ from a recount, joined by blanks.
  std::string differing() {
    auto conn = open();
    auto tables = db::figures_differing_from_recount(conn);
    // GoogleTest allows ASSERT only in functions returning void. When the recount itself fails,
    // the returned string is empty and would pass the callers' comparison, so this expectation is
    // what fails the test.
    EXPECT_TRUE(tables.ok()) << tables.error().text;
    std::string out;
    for (const std::string& t : tables.ok() ? *tables : std::vector<std::string>{}) out += t + " ";
    return out;
  }

  // Places the order with create instead of add_order's plain INSERT, and returns the reply from
  // which callers read order_id. The delivery date is fixed, so each order made here starts out
  // dated.
  Json new_order(int64_t customer, Json items, const std::string& date = "2026-02-27") {
    Json input = order_input(customer, std::move(items));
    input["order_date"] = date;
    input["expected_delivery_date"] = "2026-02-28";
    return create(input);
  }
  Json pay(int64_t order, int64_t amount) {
    return call("record_payment", {{"input",
                                    {{"order_id", order},
                                     {"amount_cents", amount},
                                     {"payment_method", "CASH"},
                                     {"recorded_by", 1}}}});
  }
  // Relies on ids growing with each insert. Steps call it while they run, so it finds the row the
  // latest insert left.
  int64_t last(const std::string& table) {
    return std::stoll(scalar("SELECT MAX(id) FROM " + table));
  }

  int64_t customer_ = 0;
  int64_t other_ = 0;
};

TEST_F(MaintainedFiguresTest, EveryWritePathKeepsTheFiguresEqualToARecount) {
  // The steps capture these by reference: both are still 0 while the list is built and get their
  // ids when "create" runs.
  int64_t first = 0;
  int64_t second = 0;
  struct Step {
    const char* name;
    std::function<void()> write;
  };
  // The order of the steps matters, since each starts from the rows the earlier ones left; moving
  // one changes the amounts asserted in the loop.
  const std::vector<Step> steps = {
      {"create",
       [&] {
         first =
             new_order(customer_, Json::array({line(2, 1500), line(1, 4000, "Suit")}))["order_id"];
         second = new_order(other_, Json::array({line(1, 2500)}), "2026-02-28")["order_id"];
       }},
      {"pay part", [&] { pay(first, 3000); }},
      {"pay the rest", [&] { pay(first, 4000); }},
      {"void a payment",
       [&] {
         call("void_payment",
              {{"paymentId", last("payments")}, {"voidedBy", 1}, {"voidReason", "typo"}});
       }},
      {"payment moved to another day and method",
       [&] {
         // Day and method change in one statement, so the 3000 has to leave one group and enter
         // another.
         sql("UPDATE payments SET payment_date = '2026-01-02', payment_method = 'CARD' WHERE id "
             "= (SELECT MIN(id) FROM payments)");
       }},
      {"edit items",
       [&] {
         // The single 2500 line gives way to 3 x 1000 and 1 x 700: quantity 4, as the status
         // change check expects.
         call("update_order_items",
              {{"orderId", second},
               {"userId", 1},
               {"items", Json::array({line(3, 1000), line(1, 700, "Suit")})}});
       }},
      {"status change",
       [&] {
         for (const char* to : {"PROCESSING", "READY", "COMPLETED"}) {
           call("update_order_status", {{"orderId", first}, {"newStatus", to}, {"userId", 1}});
         }
       }},
      {"cancel",
       [&] {
         call("cancel_order", {{"orderId", second}, {"userId", 1}, {"reason", "changed"}});
       }},
      {"import with opening balances",
       [&] {
         call("import_customers_csv",
              {{"csvContent", "Name,Mobile,Opening Balance\nCarla,0561,12.50\n"},
               {"operatorId", 1}});
       }},
      {"customer renamed and a balance entry changed",
       [&] {
         sql("UPDATE customers SET name = 'Carla B' WHERE name = 'Carla'");
         sql("UPDATE customer_account_transactions SET amount = amount + 5");
       }},
      {"payment dated with an offset",
       [&] {
         // The offset puts this instant at 04:30 UTC on 1 February, so its written day and its UTC
         // day fall in different months.
         sql("UPDATE payments SET payment_date = '2026-01-31T23:30:00-05:00' WHERE id = (SELECT "
             "MAX(id) FROM payments)");
       }},
      {"customer deleted with their balance entries",
       [&] {
         sql("DELETE FROM customer_account_transactions");
         sql("DELETE FROM customers WHERE name = 'Carla B'");
       }},
      {"expenses",
       [&] {
         // Voiding the later expense leaves 1200 valid and 800 void.
         for (int64_t amount : {1200, 800}) {
           call("create_expense", {{"expenseDate", "2026-02-27"},
                                   {"categoryId", 1},
                                   {"amount", amount},
                                   {"createdBy", 1}});
         }
         call("void_expense", {{"id", last("expenses")}, {"voidedBy", 1}, {"voidReason", "dup"}});
       }},
      // Statements no command runs, which the figures follow all the same.
      {"order moved to another customer and day",
       [&] {
         // Customer, day and the presence of a delivery date change together, while the statement
         // leaves customer_id on the order's payments alone.
         sql("UPDATE orders SET customer_id = " + std::to_string(other_) +
             ", order_date = '2026-01-15', expected_delivery_date = NULL WHERE id = " +
             std::to_string(first));
       }},
      {"payment moved to another customer",
       [&] {
         sql("UPDATE payments SET customer_id = " + std::to_string(customer_) +
             " WHERE id = (SELECT MAX(id) FROM payments)");
       }},
      {"order without a status",
       [&] { sql("UPDATE orders SET status = NULL WHERE id = " + std::to_string(first)); }},
      {"cancelled order taken back", [&] { sql("UPDATE orders SET status = 'READY'"); }},
      {"line moved to another order",
       [&] {
         // The lowest line id is the first order's 2 x 1500, so one update must take 2 pieces from
         // that order and give 5 to the other.
         sql("UPDATE order_items SET order_id = " + std::to_string(second) +
             ", quantity = 5 WHERE id = (SELECT MIN(id) FROM order_items)");
       }},
      {"order deleted with its lines",
       [&] {
         sql("DELETE FROM payments WHERE order_id = " + std::to_string(second));
         sql("DELETE FROM order_items WHERE order_id = " + std::to_string(second));
         sql("DELETE FROM order_status_history WHERE order_id = " + std::to_string(second));
         sql("DELETE FROM orders WHERE id = " + std::to_string(second));
       }},
      {"order deleted by cascade",
       [&] {
         // The order lines are not deleted by name: they go with their orders through the foreign
         // key, and the figures must follow that too.
         sql("DELETE FROM payments");
         sql("DELETE FROM order_status_history");
         sql("DELETE FROM orders");
       }},
  };
  for (const Step& step : steps) {
    step.write();
    // An EXPECT lets the later steps run on, so one failure may repeat under the names of the
    // steps after it.
    EXPECT_EQ(differing(), "") << "after " << step.name;
    // A step that left nothing to count would prove nothing.
    if (std::string_view(step.name) == "create") {
      // 9500 is 7000 for the first order plus 2500 for the second, and nobody has paid yet.
      EXPECT_EQ(scalar("SELECT group_concat(name || '=' || value, ' ') FROM shop_counts"),
                "open_dated_orders=2 outstanding_customers=2 outstanding_opening_cents=0 "
                "outstanding_order_cents=9500 owing_customers=2");
    }
    if (std::string_view(step.name) == "void a payment") {
      // The voided 4000 still counts as a payment but no longer as valid money, which leaves 3000.
      EXPECT_EQ(scalar("SELECT payments_count || ' ' || valid_cents FROM payment_method_totals"),
                "2 3000");
    }
    if (std::string_view(step.name) == "status change") {
      // The pieces are 2 + 1 for the first order and 3 + 1 for the edited second one.
      EXPECT_EQ(scalar("SELECT group_concat(status || ' ' || orders_count || ' ' || "
                       "items_quantity, ', ') FROM order_day_figures"),
                "COMPLETED 1 3, RECEIVED 1 4");
      EXPECT_EQ(scalar("SELECT group_concat(payments_count || ' ' || valid_cents, ', ') FROM "
                       "customer_payment_figures"),
                "2 3000");
    }
    if (std::string_view(step.name) == "order without a status") {
      // A NULL status is kept under the empty string, so the order still has a row of its own.
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_day_figures WHERE status = ''"), "1");
    }
    if (std::string_view(step.name) == "cancel") {
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM item_sales_totals"), "2");
      // The completed order still counts 7000 as spent, though only 3000 of it is validly paid.
      EXPECT_EQ(scalar("SELECT orders_count || ' ' || spend_cents || ' ' || paid_cents FROM "
                       "customer_order_figures WHERE customer_id = " +
                       std::to_string(customer_)),
                "1 7000 3000");
    }
  }
  // Rows must be gone, not left standing at zero, because a zero row would still add to these
  // counts.
  EXPECT_EQ(scalar("SELECT (SELECT COUNT(*) FROM customer_order_figures) + (SELECT COUNT(*) "
                   "FROM item_sales_days) + (SELECT COUNT(*) FROM order_status_figures)"),
            "0");
}

TEST_F(MaintainedFiguresTest, AnOlderFileGetsItsFiguresCountedOnceAtStart) {
  // An older file, as an older backup restores it: orders but no figures.
  const int64_t order = add_order(customer_, "2026-02-01", 5000, "READY", 1000, "'2026-02-03'");
  add_line(order, "Shirt", "Wash", 2, 5000);
  add_order(other_, "2026-02-02", 700, "CANCELLED");
  // Taken while the figures are still right, as the answer the report must give again after the
  // start.
  const Json before = call("get_report_customer_activity");
  // The damage takes several forms: a missing table, an emptied one, wrong numbers and a missing
  // trigger.
  sql("DROP TABLE customer_order_figures");
  sql("DELETE FROM item_sales_totals");
  sql("UPDATE order_status_figures SET orders_count = 99");
  sql("DROP TRIGGER figures_item_lines_insert");
  sql("PRAGMA user_version = 5");
  // Written while its trigger is gone, so only a recount can bring this line into the item
  // figures.
  add_line(order, "Suit", "Press", 1, 0);

  auto conn = open();
  const Status started = db::init_database(conn);
  ASSERT_TRUE(started.ok()) << started.error().text;
  EXPECT_EQ(differing(), "");
  EXPECT_EQ(call("get_report_customer_activity"), before);
  // Shirt with Wash and Suit with Press; the second pair is there only if the lines were counted
  // again.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM item_sales_totals"), "2");
  // The trigger is back with the step.
  add_line(order, "Suit", "Press", 1, 0);
  EXPECT_EQ(differing(), "");
}

// A file whose figures an older build set up (other tables, other trigger
// bodies, a trigger since retired) gets the current ones, counted anew.
TEST_F(MaintainedFiguresTest, AStartReplacesTheFiguresAndTriggersOfAnOlderBuild) {
  const int64_t order = new_order(customer_, Json::array({line(2, 1500)}))["order_id"];
  pay(order, 1000);
  const std::string current =
      scalar("SELECT sql FROM sqlite_master WHERE name = 'figures_customer_orders_insert'");
  sql("DROP TRIGGER figures_customer_orders_insert");
  // The name is the current one but the body does nothing, so a start that only checked for the
  // name would leave it in place.
  sql("CREATE TRIGGER figures_customer_orders_insert AFTER INSERT ON orders BEGIN SELECT 1; END");
  sql("CREATE TRIGGER figures_retired AFTER INSERT ON payments BEGIN UPDATE "
      "order_status_figures SET orders_count = orders_count + 100; END");
  sql("DROP TABLE payment_day_totals");
  sql("UPDATE shop_counts SET value = 7");
  sql("PRAGMA user_version = 6");

  auto conn = open();
  const Status started = db::init_database(conn);
  ASSERT_TRUE(started.ok()) << started.error().text;
  EXPECT_EQ(scalar("SELECT sql FROM sqlite_master WHERE name = 'figures_customer_orders_insert'"),
            current);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'figures_retired'"), "0");
  EXPECT_EQ(differing(), "");
  // New writes test the triggers, not just the recount: the empty body would miss this order, and
  // the retired trigger would add 100 on the payment below.
  new_order(other_, Json::array({line(1, 900)}));
  pay(order, 500);
  EXPECT_EQ(differing(), "");
  // The first customer owes 3000 - 1000 - 500 = 1500 and the other 900, so both count.
  EXPECT_EQ(scalar("SELECT value FROM shop_counts WHERE name = 'owing_customers'"), "2");
}

// Creates, payments, voids, item edits, status changes and cancels from
// several threads, each call on its own connection, for
// QS_FIGURES_RACE_SECONDS seconds (2 by default).
TEST_F(MaintainedFiguresTest, RacingWritersLeaveTheFiguresEqualToARecount) {
  const char* configured = std::getenv("QS_FIGURES_RACE_SECONDS");
  // Text that is no number reads as 0 and is raised to 1, so the race lasts at least a second.
  const int seconds = configured ? std::max(1, std::atoi(configured)) : 2;
  // Gives the writers orders to pay, edit and cancel from their first round, two for each
  // customer.
  for (int i = 0; i < 4; ++i) new_order(i % 2 ? customer_ : other_, Json::array({line(1, 1000)}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{seconds};
  std::atomic<int64_t> done{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // The thread number is copied because the loop goes on changing it; the rest is shared by
    // reference and outlives the threads, which are joined below.
    writers.emplace_back([&, t] {
      // Each thread has its own generator, so none is shared and the threads draw different calls.
      std::mt19937 rng(static_cast<unsigned>(t + 1));
      auto send = [&](const char* name, const Json& args) {
        // Refusals are expected here, so they are left uncounted and do not fail the test.
        if (invoke(name, args).ok()) ++done;
      };
      while (std::chrono::steady_clock::now() < deadline) {
        // Orders and payments are picked among the first ids; a call that
        // the shop's rules refuse (or that meets a busy file) changes nothing.
        const int64_t order = 1 + static_cast<int64_t>(rng() % 12);
        Json input = order_input(rng() % 2 ? customer_ : other_,
                                 Json::array({line(1 + rng() % 3, 500 + rng() % 2000),
                                              line(1, 900, rng() % 2 ? "Suit" : "Shirt")}));
        input["expected_delivery_date"] = "2026-03-0" + std::to_string(1 + rng() % 5);
        switch (rng() % 6) {
          case 0:
            send("create_order", {{"input", input}});
            break;
          case 1:
            send("record_payment", {{"input",
                                     {{"order_id", order},
                                      {"amount_cents", 1 + rng() % 1500},
                                      {"payment_method", "CASH"},
                                      {"recorded_by", 1}}}});
            break;
          case 2:
            send("void_payment",
                 {{"paymentId", 1 + rng() % 20}, {"voidedBy", 1}, {"voidReason", "race"}});
            break;
          case 3:
            send("update_order_items",
                 {{"orderId", order}, {"userId", 1}, {"items", input["items"]}});
            break;
          case 4: {
            static constexpr const char* kStatuses[] = {"PROCESSING", "READY", "COMPLETED",
                                                        "RECEIVED"};
            send("update_order_status",
                 {{"orderId", order}, {"newStatus", kStatuses[rng() % 4]}, {"userId", 1}});
            break;
          }
          default:
            send("cancel_order", {{"orderId", order}, {"userId", 1}, {"reason", "race"}});
        }
      }
    });
  }
  for (std::thread& w : writers) w.join();
  // If no call had been accepted, the comparison below would only cover the orders made before the
  // race.
  EXPECT_GT(done.load(), 0);
  EXPECT_EQ(differing(), "");
}

}  // namespace
}  // namespace qs::testing
