/*
 * Runs the status and cancel commands on the one order of OneOrderTest and checks the reply, the
 * order row, its history and the audit log. Tests put the order in a starting state with plain
 * SQL, then go through the page door (call, invoke, refuse) with camelCase arguments or the
 * network door (net, net_ok) with snake_case ones. Several different rules refuse with the same
 * text, so the tests also read the database to see what a refusal left in place.
 */
#include <atomic>
#include <set>
#include <thread>

#include "orders_fixture.h"

namespace qs::testing {
namespace {

class OrderStatusTest : public OneOrderTest {
 protected:
  // Writes the column directly, past the transition rule, so a test can start from a status that
  // the commands would refuse to set.
  void set_status(const std::string& status) {
    sql("UPDATE orders SET status = '" + status + "' WHERE id = " + std::to_string(order_));
  }
  Json status_args(const std::string& to, int64_t user = 1) {
    return {{"orderId", order_}, {"newStatus", to}, {"userId", user}};
  }
  Json cancel_args(int64_t user, const std::string& reason = "Customer request") {
    return {{"orderId", order_}, {"userId", user}, {"reason", reason}};
  }
};

TEST_F(OrderStatusTest, TransitionMatrix) {
  const std::vector<std::string> words = {"RECEIVED",  "PROCESSING", "READY",   "COMPLETED",
                                          "CANCELLED", "DELIVERED",  "received"};
  const std::set<std::string> open = {"RECEIVED", "PROCESSING", "READY"};
  for (const auto& from : words) {
    for (const auto& to : words) {
      set_status(from);
      // A status may be set to itself even when it is closed or unknown, which gives 7 of the 49
      // pairs; each of the three open ones adds 4 further targets, so 19 pairs are allowed.
      const bool allowed =
          from == to ||
          (open.count(from) && (open.count(to) || to == "COMPLETED" || to == "CANCELLED"));
      auto reply = invoke("update_order_status", status_args(to));
      if (allowed) {
        EXPECT_TRUE(reply.ok()) << from << ">" << to << reply.body;
        EXPECT_EQ(scalar("SELECT status FROM orders"), to);
        // Setting the same status again is logged as well: the newest audit row must name this
        // pair even when both words are equal.
        EXPECT_EQ(scalar("SELECT details FROM audit_logs ORDER BY id DESC LIMIT 1"),
                  R"({"previous_status":")" + from + R"(","new_status":")" + to + R"("})");
      } else {
        EXPECT_TRUE(reply.refused()) << from << ">" << to;
        EXPECT_EQ(reply.body, "Query is not read-only");
        EXPECT_EQ(scalar("SELECT status FROM orders"), from);
      }
    }
  }
}

TEST_F(OrderStatusTest, StatusChangeWritesHistoryOverBothDoors) {
  call("update_order_status",
       {{"orderId", order_}, {"newStatus", "READY"}, {"userId", 1}, {"notes", "rack 4"}});
  Json net_args = {{"order_id", order_}, {"new_status", "PROCESSING"}, {"changed_by", 1}};
  EXPECT_TRUE(net_ok("update_order_status", net_args).is_null());
  // Rows without a previous status are left out, and a null note is shown as '-', so the second
  // change proves that a note not sent stays null.
  EXPECT_EQ(scalar("SELECT group_concat(previous_status || '>' || new_status || ':' || "
                   "COALESCE(notes, '-'), ' ') FROM (SELECT * FROM order_status_history WHERE "
                   "previous_status IS NOT NULL ORDER BY id)"),
            "RECEIVED>READY:rack 4 READY>PROCESSING:-");
  EXPECT_EQ(net("update_order_status", {{"order_id", order_}, {"new_status", "READY"}}).body,
            "missing field `changed_by`");
  EXPECT_EQ(
      refuse("update_order_status", {{"orderId", 999}, {"newStatus", "READY"}, {"userId", 1}}),
      "Query returned no rows");
}

TEST_F(OrderStatusTest, CancellationRules) {
  const int64_t cashier = add_user("cash", "CASHIER");
  const int64_t manager = add_user("mgr", "MANAGER");

  EXPECT_EQ(refuse("cancel_order", cancel_args(999)), "Query returned no rows");
  // One cent paid is enough to bar the cashier, while the manager below may cancel with 10000
  // paid.
  sql("UPDATE orders SET amount_paid = 1");
  EXPECT_EQ(refuse("cancel_order", cancel_args(cashier)), "Query is not read-only");
  // The same cashier cannot reach CANCELLED through the status command either.
  EXPECT_EQ(refuse("update_order_status", status_args("CANCELLED", cashier)),
            "Query is not read-only");
  EXPECT_EQ(scalar("SELECT status FROM orders"), "RECEIVED");

  sql("UPDATE orders SET amount_paid = 10000, payment_status = 'PAID', status = 'READY'");
  call("cancel_order", cancel_args(manager, R"(said "no" \ twice)"));
  // The columns are joined into one text to compare them at once. amount_paid and payment_status
  // must keep their values: cancelling does not reset what was paid.
  EXPECT_EQ(scalar("SELECT status || cancelled_by || amount_paid || payment_status || "
                   "(cancelled_at IS NOT NULL) || cancelled_reason FROM orders"),
            "CANCELLED" + std::to_string(manager) + R"(10000PAID1said "no" \ twice)");
  EXPECT_EQ(scalar("SELECT notes FROM order_status_history ORDER BY id DESC LIMIT 1"),
            R"(Cancelled: said "no" \ twice)");
  const Json details =
      Json::parse(scalar("SELECT details FROM audit_logs WHERE action = 'ORDER_CANCELLED'"));
  EXPECT_EQ(details, Json({{"previous_status", "READY"},
                           {"new_status", "CANCELLED"},
                           {"reason", R"(said "no" \ twice)"}}));
  // A second cancellation is refused, although the status command accepts CANCELLED on a cancelled
  // order.
  EXPECT_EQ(refuse("cancel_order", cancel_args(manager)), "Query is not read-only");

  sql("UPDATE orders SET status = 'COMPLETED', amount_paid = 0");
  EXPECT_EQ(net("cancel_order", {{"order_id", order_}, {"cancelled_by", 1}, {"reason", "x"}}).body,
            "Query is not read-only");
  // amount_paid is still 0 from the update above, so here the cashier may cancel, and an empty
  // reason is accepted.
  sql("UPDATE orders SET status = 'PROCESSING'");
  EXPECT_TRUE(
      net_ok("cancel_order", {{"order_id", order_}, {"cancelled_by", cashier}, {"reason", ""}})
          .is_null());
}

TEST_F(OrderStatusTest, NetworkSessionUserActsWhateverTheArgumentsSay) {
  const int64_t cashier = add_user("cash", "CASHIER");
  sql("UPDATE orders SET amount_paid = 1");
  // The arguments below name user 1, but the refusal and the stored changed_by must both follow
  // the signed-in cashier.
  const NetworkCaller till = signed_in(cashier, "CASHIER");
  EXPECT_EQ(
      net("cancel_order", {{"order_id", order_}, {"cancelled_by", 1}, {"reason", "x"}}, till).body,
      "Query is not read-only");
  net_ok("update_order_status", {{"order_id", order_}, {"new_status", "READY"}, {"changed_by", 1}},
         till);
  EXPECT_EQ(scalar("SELECT changed_by FROM order_status_history ORDER BY id DESC LIMIT 1"),
            std::to_string(cashier));
}

TEST_F(OrderStatusTest, TwoTerminalsCancellingOneOrderCannotBothWin) {
  for (int round = 0; round < 5; ++round) {
    // The reset is a direct write that adds no CANCELLED history row, so five rounds with one
    // winner each leave exactly 5 such rows at the end.
    set_status("RECEIVED");
    std::atomic<int> ok{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&] {
        auto reply = invoke("cancel_order", cancel_args(1));
        if (reply.ok()) ++ok;
        if (reply.body == "Query is not read-only") ++refused;
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(refused, 1);
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_status_history WHERE new_status = 'CANCELLED'"),
            "5");
}

}  // namespace
}  // namespace qs::testing
