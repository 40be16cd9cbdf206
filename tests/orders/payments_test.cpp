/*
 * Tests recording, voiding, listing, paging and exporting payments, and the list of outstanding
 * balances built from orders, payments and opening balances. Most tests create data through the
 * commands, then bend dates, voids or statuses with plain SQL where a command offers no way to set
 * them. Pages and exports are compared with the whole list from the matching list command, or with
 * a plain reimplementation or SQL query, so a wrong shortcut shows up as a difference.
 * OutstandingPageTest builds on PaymentsTest with customers chosen for equal balances. Amounts are
 * whole cents throughout, and the order from OneOrderTest is worth 10000.
 */
#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/csv_text.h"
#include "core/live_database_file.h"
#include "db/maintained_figures.h"
#include "orders_fixture.h"
#include "support/page_csv.h"

namespace qs::testing {
namespace {

class PaymentsTest : public OneOrderTest {
 protected:
  // An order of 0 stands for the fixture's own order, so this helper cannot send the id 0. The
  // method and recorder are defaults that tests overwrite in the returned object.
  Json pay_input(int64_t amount, int64_t order = 0) {
    return {{"order_id", order ? order : order_},
            {"amount_cents", amount},
            {"payment_method", "CASH"},
            {"recorded_by", 1}};
  }
  // Joins the paid amount and the payment status, as in "4000 PARTIALLY_PAID", so one comparison
  // catches either of them falling out of step.
  std::string paid() {
    return scalar("SELECT amount_paid || ' ' || payment_status FROM orders WHERE id = " +
                  std::to_string(order_));
  }
  // Needs at least one payment: on an empty table scalar gives "NULL", on which std::stoll throws.
  int64_t last_payment() { return std::stoll(scalar("SELECT MAX(id) FROM payments")); }
  // Uses the page door's argument names; the network door takes payment_id, voided_by and reason
  // instead.
  Json void_args(int64_t payment, int64_t user, const std::string& reason = "typo") {
    return {{"paymentId", payment}, {"voidedBy", user}, {"voidReason", reason}};
  }
  // `cash` cents paid in cash on the order, then `card` cents by card
  // ("TXN-77") on an order of a new customer named `name`; that order's id.
  int64_t cash_then_card(const std::string& name, int64_t cash, int64_t card) {
    const int64_t other = add_customer(name, "0559");
    // The new order is worth 5000, so card may be at most 5000, while cash is bounded by the 10000
    // of the fixture's order.
    const int64_t order2 = create(order_input(other, Json::array({line(1, 5000)})))["order_id"];
    call("record_payment", {{"input", pay_input(cash)}});
    Json by_card = pay_input(card, order2);
    by_card["payment_method"] = "CARD";
    by_card["reference_number"] = "TXN-77";
    // The card payment is recorded last, so last_payment gives its id afterwards and it heads the
    // newest-first list.
    call("record_payment", {{"input", by_card}});
    return order2;
  }
};

TEST_F(PaymentsTest, RecordKeepsTheOrderInStep) {
  // Order 999 does not exist, yet the reply is about the amount: the amount is checked before the
  // order is looked up.
  EXPECT_EQ(refuse("record_payment", {{"input", pay_input(0, 999)}}),
            "Payment amount must be greater than zero");
  EXPECT_EQ(refuse("record_payment", {{"input", pay_input(-5)}}),
            "Payment amount must be greater than zero");
  EXPECT_EQ(refuse("record_payment", {{"input", pay_input(5, 999)}}), "Order not found");

  EXPECT_TRUE(call("record_payment", {{"input", pay_input(4000)}}).is_null());
  EXPECT_EQ(paid(), "4000 PARTIALLY_PAID");
  // 10000 less the 4000 already paid leaves 6000, so 6001 is one cent too many; the 6000 sent next
  // fits exactly and turns the order PAID.
  EXPECT_EQ(refuse("record_payment", {{"input", pay_input(6001)}}),
            "Payment amount exceeds outstanding balance. Outstanding: 6000, entered: 6001");
  Json input = pay_input(6000);
  // The quotes in the method must come out escaped in the audit details, which are compared as
  // exact JSON text further down.
  input["payment_method"] = R"(CARD "gold")";
  input["reference_number"] = "R-1";
  EXPECT_TRUE(net_ok("record_payment", {{"input", input}}).is_null());
  EXPECT_EQ(paid(), "10000 PAID");
  EXPECT_EQ(refuse("record_payment", {{"input", pay_input(1)}}),
            "Payment amount exceeds outstanding balance. Outstanding: 0, entered: 1");

  EXPECT_EQ(
      scalar("SELECT action || ' ' || entity_type || ' ' || user_id || ' ' || details FROM "
             "audit_logs WHERE action = 'PAYMENT_RECORDED' ORDER BY id DESC LIMIT 1"),
      "PAYMENT_RECORDED payment 1 " + nlohmann::ordered_json({{"payment_id", last_payment()},
                                                              {"amount_cents", 6000},
                                                              {"payment_method", R"(CARD "gold")"}})
                                          .dump());
  // The payment input names no customer and no date: the customer comes from the order and the
  // date from the fixture's clock.
  EXPECT_EQ(scalar("SELECT payment_date || ' ' || customer_id || ' ' || reference_number FROM "
                   "payments WHERE id = " +
                   std::to_string(last_payment())),
            today() + " " + std::to_string(customer_) + " R-1");

  // amount_paid goes back to 0 so that the balance would allow the payment and the refusal can
  // come only from the status.
  sql("UPDATE orders SET status = 'CANCELLED', amount_paid = 0");
  EXPECT_EQ(refuse("record_payment", {{"input", pay_input(1)}}),
            "Cannot record payment for a cancelled order");
  // A completed order still takes payments; just the cancelled one is closed to them.
  sql("UPDATE orders SET status = 'COMPLETED'");
  call("record_payment", {{"input", pay_input(1)}});
  EXPECT_EQ(net("record_payment", {{"input", {{"order_id", order_}}}}).body,
            "missing field `amount_cents`");
}

TEST_F(PaymentsTest, RecordWithUnknownRecorderWritesNothing) {
  Json input = pay_input(100);
  input["recorded_by"] = 999;
  // The recorder is checked by the database's foreign key, not by a message of the command. The
  // order's figures and the payments table must both be as before, so the payment and the order
  // update stand or fall together.
  EXPECT_EQ(refuse("record_payment", {{"input", input}}), "FOREIGN KEY constraint failed");
  EXPECT_EQ(paid(), "0 UNPAID");
  EXPECT_EQ(count("payments"), 0);
}

// The worked example of "Adding a command", compiled from ARCHITECTURE.md.
#include "adding_a_command_test.inc"

// The order of 10000 is paid by 3000 and 7000, then the payments are voided in reverse, so the
// status goes from PAID through PARTIALLY_PAID back to UNPAID.
TEST_F(PaymentsTest, VoidRulesAndPaymentStatus) {
  call("record_payment", {{"input", pay_input(3000)}});
  const int64_t first = last_payment();
  call("record_payment", {{"input", pay_input(7000)}});
  const int64_t second = last_payment();
  const int64_t manager = add_user("mgr", "MANAGER");
  // The role is stored in lower case on purpose: it must count as an administrator just like the
  // usual spelling.
  const int64_t lower_admin = add_user("boss", "admin");

  // User 999 does not exist either, so this shows that the reason is checked before the user.
  // Spaces, a tab and a no-break space together still count as an empty reason.
  EXPECT_EQ(refuse("void_payment", void_args(first, 999, " \t\u00a0")), "Void reason is required");
  EXPECT_EQ(refuse("void_payment", void_args(first, 999)), "User not found");
  EXPECT_EQ(refuse("void_payment", void_args(first, manager)),
            "Access Denied: Only Administrators are allowed to void payments");
  EXPECT_EQ(refuse("void_payment", void_args(999, 1)), "Payment record not found");
  EXPECT_EQ(paid(), "10000 PAID");

  // The reason has spaces at both ends; they are trimmed for the blank check at most, since the
  // audit row and the payment list below must show them unchanged.
  call("void_payment", void_args(second, lower_admin, " wrong till "));
  EXPECT_EQ(paid(), "3000 PARTIALLY_PAID");
  // Without this refusal a repeated void could take the 7000 off the order twice.
  EXPECT_EQ(refuse("void_payment", void_args(second, 1)), "Payment is already voided");
  EXPECT_TRUE(
      net_ok("void_payment", {{"payment_id", first}, {"voided_by", 1}, {"reason", "x"}}).is_null());
  EXPECT_EQ(paid(), "0 UNPAID");
  // The lowest id picks the first void, that of the second payment; the void of the first payment
  // came later through the network door.
  EXPECT_EQ(scalar("SELECT details FROM audit_logs WHERE action = 'PAYMENT_VOIDED' ORDER BY id "
                   "LIMIT 1"),
            R"({"payment_id":)" + std::to_string(second) +
                R"(,"amount_cents":7000,"void_reason":" wrong till "})");

  Json rows = call("get_order_payments", {{"orderId", order_}});
  // Voided payments stay in the list. Here the oldest comes first, unlike the register of
  // list_payments, so rows[1] is the payment of 7000 voided by boss.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1]["voided_by_name"], "boss");
  EXPECT_EQ(rows[1]["void_reason"], " wrong till ");
  EXPECT_EQ(rows[1]["is_void"], true);
  EXPECT_EQ(rows[0]["recorded_by_name"], scalar("SELECT name FROM users WHERE id = 1"));

  // A voided payment leaves the order editable again while it is RECEIVED.
  Json detail = call("get_order_details", {{"orderId", order_}});
  EXPECT_EQ(detail["is_editable"], true);
  EXPECT_EQ(detail["payments"].size(), 2u);
  // An order that does not exist gives an empty list here, not a refusal.
  EXPECT_TRUE(call("get_order_payments", {{"orderId", 999}}).empty());
}

TEST_F(PaymentsTest, TwoTerminalsPayingTheSameBalance) {
  std::atomic<int> ok{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      // Both threads offer the full 10000, so whichever is second finds nothing outstanding. If
      // the balance were read and written in separate steps, both could succeed.
      auto reply = invoke("record_payment", {{"input", pay_input(10000)}});
      if (reply.ok()) ++ok;
      // Just the start is compared, because the rest of the text carries the outstanding and
      // entered amounts.
      if (reply.body.rfind("Payment amount exceeds outstanding balance", 0) == 0) ++refused;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(paid(), "10000 PAID");
}

// The register's export written by the program: the payments screen's
// columns and headers in the CSV form of every export, under the register's
// filters, to the chosen file; a refusal writes nothing and says why.
TEST_F(PaymentsTest, ExportWritesTheRegisterUnderItsFiltersAsThePageWould) {
  // The customer's name starts with an equals sign and holds quotes, which tests both the escaping
  // and the handling of text that a spreadsheet would take for a formula.
  cash_then_card("=HYPERLINK(\"x\")", 105, 2000);
  call("void_payment", void_args(last_payment(), 1, "said \"twice\""));
  const Json rows = call("list_payments", Json::object());
  // Newest first: rows[0] is the voided card payment of 2000 and rows[1] the cash payment of 105.
  ASSERT_EQ(rows.size(), 2u);
  const std::string date = rows[0]["payment_date"];
  const std::string by = rows[0]["recorded_by_name"];
  const std::string headers =
      R"("Order #","Customer Name","Payment Date","Amount","Method","Reference #","Recorded By","Void Status","Void Reason")";
  // The name gets a leading apostrophe so that a spreadsheet shows it as text, and its quotes are
  // doubled. The raw strings need the csv delimiter because the content itself holds a closing
  // bracket followed by a quote, which would end a plain raw string early.
  const std::string card_line =
      "\"" + rows[0]["order_number"].get<std::string>() + R"csv(","'=HYPERLINK(""x"")",")csv" +
      date + R"csv(","20.00","CARD","TXN-77",")csv" + by + R"csv(","VOIDED","said ""twice""")csv";
  // 105 cents must read 1.05, and the reference and void reason that this payment lacks become
  // empty quoted cells.
  const std::string cash_line = "\"" + rows[1]["order_number"].get<std::string>() +
                                R"(","Amal",")" + date + R"(","1.05","CASH","",")" + by +
                                R"(","VALID","")";

  TempDir out;
  const auto written = [&](const std::string& name) {
    // Binary mode keeps the line ends as written, so the CRLF pairs can be compared. A file that
    // cannot be opened reads as an empty text.
    std::ifstream in(out.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const auto at = [&](const std::string& name) { return (out.path() / name).string(); };
  EXPECT_TRUE(call("export_payments_csv", {{"path", at("all.csv")}}).is_null());
  // Lines are joined by CRLF with none after the last one, so a trailing line end would fail this
  // comparison.
  EXPECT_EQ(written("all.csv"), headers + "\r\n" + card_line + "\r\n" + cash_line);
  // The search matches part of the name Amal without regard to letter case and is combined with
  // the method filter.
  EXPECT_TRUE(
      call("export_payments_csv", {{"method", "CASH"}, {"search", "ama"}, {"path", at("cash.csv")}})
          .is_null());
  EXPECT_EQ(written("cash.csv"), headers + "\r\n" + cash_line);

  // No payment was made by BANK. The refusal must come before the file is created, so that no
  // empty file is left at the chosen path.
  EXPECT_EQ(refuse("export_payments_csv", {{"method", "BANK"}, {"path", at("none.csv")}}),
            "No payments available to export.");
  EXPECT_FALSE(std::filesystem::exists(out.path() / "none.csv"));
  EXPECT_EQ(refuse("export_payments_csv", {{"path", at("missing/x.csv")}}),
            "No such file or directory (os error 2)");
  // The path is that of the test's own database, which an export would otherwise overwrite.
  EXPECT_EQ(refuse("export_payments_csv", {{"path", path()}}), kLiveDatabaseFileText);
  // The path would be one on the machine that runs the program, and the network door must not
  // write there: it answers 400 and leaves no file.
  EXPECT_EQ(net("export_payments_csv", {{"path", at("net.csv")}}).status, 400);
  EXPECT_FALSE(std::filesystem::exists(out.path() / "net.csv"));
}

TEST_F(PaymentsTest, PaymentList) {
  const int64_t order2 = cash_then_card("Bilal", 100, 200);
  // Moves the first payment to a known day in the past; the second keeps the date from the
  // fixture's clock in 2026.
  sql("UPDATE payments SET payment_date = '2024-05-01', payment_timestamp = "
      "'2024-05-01T10:00:00+00:00' WHERE id = 1");

  // Joins the ids in the order of the rows, each followed by a space, so one text shows both which
  // payments were found and how they were sorted.
  auto ids = [&](const Json& args) {
    std::string out;
    for (const auto& row : call("list_payments", args)) out += row["id"].dump() + " ";
    return out;
  };
  EXPECT_EQ(ids(Json::object()), "2 1 ");
  // The method ALL, an empty search and an empty start date each mean no filter.
  EXPECT_EQ(ids({{"method", "ALL"}, {"search", ""}, {"startDate", ""}}), "2 1 ");
  EXPECT_EQ(ids({{"method", "CARD"}}), "2 ");
  EXPECT_EQ(ids({{"search", "txn"}}), "2 ");
  EXPECT_EQ(ids({{"search", "amal"}}), "1 ");
  // Both ends of the range are inclusive, since a range of one day finds the payment of that day.
  EXPECT_EQ(ids({{"startDate", "2024-05-01"}, {"endDate", "2024-05-01"}}), "1 ");
  // Payments taken in the same instant: the later one first.
  sql("UPDATE payments SET payment_timestamp = '2024-05-01T10:00:00+00:00'");
  EXPECT_EQ(ids(Json::object()), "2 1 ");
  // Timestamps order as texts, also past their first 32 bytes and where one
  // is the start of the other.
  const std::string t32 = "2024-05-01T10:00:00.12345678901+";  // 32 bytes
  // Each entry holds the timestamp of payment 1, that of payment 2 and the expected order. In the
  // first, the texts differ after the seconds: a dot sorts after a plus sign, so payment 1 is the
  // later one and leads. Where one text is the start of the other, the longer one counts as later.
  const std::vector<std::tuple<std::string, std::string, std::string>> orders = {
      {"2024-05-01T10:00:00.5+00:00", "2024-05-01T10:00:00+00:00", "1 2 "},
      {t32 + "00:01", t32 + "00:02", "2 1 "},
      {t32, t32 + "0", "2 1 "},
      {t32 + "0", t32, "1 2 "},
      {"2024-05-01", "2024-05-01T", "2 1 "},
  };
  for (const auto& [first, second, expected] : orders) {
    sql("UPDATE payments SET payment_timestamp = '" + first + "' WHERE id = 1");
    // Only the timestamps change here. Payment 2 keeps a later payment_date throughout, so the
    // cases that expect payment 1 first show that the timestamp decides, not the date.
    sql("UPDATE payments SET payment_timestamp = '" + second + "' WHERE id = 2");
    EXPECT_EQ(ids(Json::object()), expected) << first << " / " << second;
  }
  Json rows = net_ok("list_payments", {{"payment_method", "CARD"}});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["customer_name"], "Bilal");
  // A payment that is not void gives an empty name here, not null and not "Unknown".
  EXPECT_EQ(rows[0]["voided_by_name"], "");
  EXPECT_EQ(rows[0].size(), 15u);

  // Names: the order's number finds it; a user who is gone reads "Unknown";
  // the user who voided a payment is named.
  EXPECT_EQ(ids({{"search",
                  scalar("SELECT order_number FROM orders WHERE id = " + std::to_string(order2))}}),
            "2 ");
  // The missing recorder is made by clearing the reference, and the row must still be listed: a
  // join that drops payments without a user would lose it.
  sql("UPDATE payments SET recorded_by = NULL WHERE id = 2");
  sql("UPDATE payments SET is_void = 1, voided_by = 1 WHERE id = 1");
  const std::string admin = scalar("SELECT name FROM users WHERE id = 1");
  rows = call("list_payments", {{"method", "ALL"}});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["recorded_by_name"], "Unknown");
  EXPECT_EQ(rows[0]["customer_name"], "Bilal");
  EXPECT_EQ(rows[1]["recorded_by_name"], admin);
  EXPECT_EQ(rows[1]["voided_by_name"], admin);
  EXPECT_EQ(rows[1]["customer_name"], "Amal");
}

// A page is the slice of the whole register at its window, on both doors,
// with the count and the valid sum of everything the filter finds.
TEST_F(PaymentsTest, PaymentPages) {
  const int64_t other = add_customer("Bilal", "0559");
  const int64_t order2 = create(order_input(other, Json::array({line(1, 5000)})))["order_id"];
  // Payments 1 to 5 get the amounts 100 to 500 in steps of 100; the fourth is by card, and the
  // last two are on Bilal's order.
  for (int64_t amount : {100, 200, 300}) call("record_payment", {{"input", pay_input(amount)}});
  Json card = pay_input(400, order2);
  card["payment_method"] = "CARD";
  card["reference_number"] = "TXN-77";
  call("record_payment", {{"input", card}});
  call("record_payment", {{"input", pay_input(500, order2)}});
  // Days in the order the payments came; the second void.
  sql("UPDATE payments SET payment_date = '2024-05-0' || id, payment_timestamp = '2024-05-0' || "
      "id || 'T10:00:00+00:00'");
  // With payment 2 void, the unfiltered total_cents is 1500 less 200, so 1300, while total still
  // counts 5 rows.
  sql("UPDATE payments SET is_void = 1, voided_by = 1, void_reason = 'typo' WHERE id = 2");
  // A stored date with a time of day compares as its whole text.
  sql("UPDATE payments SET payment_date = '2024-05-04T09:00:00' WHERE id = 4");

  // Each pair holds the same filter twice, first with the argument names of the page door and then
  // with those of the network door.
  const std::vector<std::pair<Json, Json>> filters = {
      {Json::object(), Json::object()},
      {{{"method", "ALL"}, {"search", ""}}, {{"payment_method", "ALL"}}},
      {{{"method", "CASH"}}, {{"payment_method", "CASH"}}},
      {{{"search", "bilal"}}, {{"search", "bilal"}}},
      {{{"search", "txn"}}, {{"search", "txn"}}},
      {{{"startDate", "2024-05-02"}, {"endDate", "2024-05-04"}},
       {{"start_date", "2024-05-02"}, {"end_date", "2024-05-04"}}},
      {{{"startDate", "2030-01-01"}}, {{"start_date", "2030-01-01"}}},
      {{{"method", "CARD"}, {"startDate", "2024-05-04"}},
       {{"payment_method", "CARD"}, {"start_date", "2024-05-04"}}},
      {{{"endDate", "2024-05-03"}}, {{"end_date", "2024-05-03"}}},
      {{{"method", "CHEQUE"}}, {{"payment_method", "CHEQUE"}}},
      {{{"method", "CASH"}, {"search", "bilal"}},
       {{"payment_method", "CASH"}, {"search", "bilal"}}},
  };
  for (const auto& [page_filter, net_filter] : filters) {
    // The expected page is built from the unpaged list, so the test asks for agreement between the
    // two commands instead of fixed rows.
    const Json whole = call("list_payments", page_filter);
    int64_t valid_cents = 0;
    for (const Json& row : whole) {
      if (!row["is_void"].get<bool>()) valid_cents += row["amount_cents"].get<int64_t>();
    }
    // The windows cover a start, a middle, a page that reaches past the end, the largest limit,
    // and an offset of 50 beyond the five payments. That last one must give no rows but still the
    // full count and sum.
    for (const auto& [limit, offset] : {std::pair{2, 0}, std::pair{2, 2}, std::pair{10, 3},
                                        std::pair{1000, 0}, std::pair{3, 50}}) {
      const Json expected = {{"rows", slice(whole, limit, offset)},
                             {"total", whole.size()},
                             {"total_cents", valid_cents}};
      EXPECT_EQ(call("list_payments_page", windowed(page_filter, limit, offset)), expected);
      EXPECT_EQ(net_ok("list_payments_page", windowed(net_filter, limit, offset)),
                in_network_order(expected));
    }
  }

  // The limits 1 and 1000 are themselves allowed; the cases sit just outside each end.
  for (const auto& [limit, offset, text] : std::vector<std::tuple<int64_t, int64_t, std::string>>{
           {0, 0, "Page limit must be from 1 to 1000"},
           {-1, 0, "Page limit must be from 1 to 1000"},
           {1001, 0, "Page limit must be from 1 to 1000"},
           {10, -1, "Page offset must not be negative"}}) {
    EXPECT_EQ(refuse("list_payments_page", {{"limit", limit}, {"offset", offset}}), text);
  }
  // The offset has no default on the network door, so leaving it out makes the request malformed.
  EXPECT_EQ(net("list_payments_page", {{"limit", 10}}).status, 400);
}

// A register of a few hundred payments, several a day, on orders and
// customers whose numbers, names and references the searches below tell
// apart: a page at any depth, and a search of any kind, answers what the
// whole register, or SQL's LIKE over every payment, answers.
TEST_F(PaymentsTest, PagesAtAnyDepthAndSearchesEqualTheWholeRegister) {
  // The names are chosen to collide: one is the start of another, one holds letters outside ASCII,
  // one holds both LIKE wildcards and one has just two letters.
  const std::vector<std::string> names = {"Customer 12", "Customer 120", "Customer 3",
                                          "Zoë Ünal",    "c_1%",         "Al"};
  std::vector<int64_t> customers;
  for (size_t i = 0; i < names.size(); ++i) {
    customers.push_back(add_customer(names[i], "050" + std::to_string(i)));
  }
  // 60 orders with 1, 2 or 3 payments in turn give 120 payments. The largest sum on one order is 3
  // times 159, far below its 10000, so none is refused.
  for (int n = 0; n < 60; ++n) {
    const int64_t customer = customers[n % customers.size()];
    const int64_t order = create(order_input(customer, Json::array({line(1, 10000)})))["order_id"];
    for (int k = 0; k < 1 + n % 3; ++k) {
      Json input = pay_input(100 + n, order);
      input["payment_method"] = n % 4 == 0 ? "CARD" : "CASH";
      if (n % 5 == 0) input["reference_number"] = "TXN-" + std::to_string(1000 + n);
      // Comes after the line above on purpose: for 0 and 35, which divide by both 5 and 7, the
      // empty reference wins. The orders left over have no reference at all.
      if (n % 7 == 0) input["reference_number"] = "";
      call("record_payment", {{"input", input}});
    }
  }
  // Ten payments a day, nine days apart so that a month holds three or four
  // of them, the timestamps of a day out of the ids' order, one void in
  // nine; the earliest payment has a short reference. Two stored dates are
  // not plain days: a month alone, and a time with an offset (each with a
  // timestamp in the same place of the register).
  sql("UPDATE payments SET payment_date = date('2024-01-20', '+' || (id / 10 * 9) || ' days')");
  // Runs as its own statement because it needs the new payment_date. Ids 10, 11 and 12 get the
  // hours 10, 17 and 14 of one day, so time order and id order disagree.
  sql("UPDATE payments SET payment_timestamp = payment_date || 'T1' || (id * 7 % 10) || "
      "':00:00+00:00'");
  // Payment 45 lies 4 times 9, so 36 days after 20 January, on 25 February, and is cut to the
  // month "2024-02". Both right-hand sides read the row as it was before the update. The text
  // sorts before any full day of that month, and the timestamp on the 1st puts it in the same
  // place.
  sql("UPDATE payments SET payment_date = substr(payment_date, 1, 7), payment_timestamp = "
      "substr(payment_date, 1, 7) || '-01T00:00:00+00:00' WHERE id = 45");
  sql("UPDATE payments SET payment_date = payment_date || 'T23:30:00-05:00', payment_timestamp = "
      "payment_date || 'T23:30:00-05:00' WHERE id = 77");
  // A stride of nine does not line up with the ten payments of a day, so the voids fall on
  // different places within the days.
  sql("UPDATE payments SET is_void = 1, voided_by = 1, void_reason = 'typo' WHERE id % 9 = 0");
  sql("UPDATE payments SET reference_number = 'R7' WHERE id = 1");
  const int64_t payments = count("payments");
  // Guards the setup: with few payments the deep offsets below would test nothing but empty pages.
  ASSERT_GT(payments, 100);

  // Unsearched: every window of the whole register, under each filter.
  for (const Json& filter :
       {Json::object(), Json{{"method", "CASH"}},
        Json{{"startDate", "2024-03-03"}, {"endDate", "2024-03-09"}},
        Json{{"method", "CARD"}, {"endDate", "2024-03-10"}},
        Json{{"startDate", "2024-02-10"}, {"endDate", "2024-05-20"}},
        Json{{"method", "CASH"}, {"startDate", "2024-03"}, {"endDate", "2024-06"}},
        Json{{"startDate", "2024-04-01"}}, Json{{"endDate", "2024-04-30"}},
        Json{{"startDate", "2024-04-20"}, {"endDate", "2024-04-02"}},
        Json{{"startDate", "2024-03-05"}, {"endDate", "2024-03-25"}},
        Json{{"startDate", "2024-01-01"}, {"endDate", "2025-12-31"}}}) {
    // The filters include bounds that are a month alone, which compare as texts, and a range whose
    // end lies before its start, which must give an empty list with a count and sum of 0.
    const Json whole = call("list_payments", filter);
    int64_t valid_cents = 0;
    for (const Json& r : whole) {
      if (!r["is_void"].get<bool>()) valid_cents += r["amount_cents"].get<int64_t>();
    }
    // Offsets run up to the full count even under a narrow filter, so many windows start past the
    // end of the filtered list. With steps of 7, the windows of 13 also overlap.
    for (int64_t offset = 0; offset <= payments; offset += 7) {
      for (const int64_t limit : {int64_t{1}, int64_t{13}}) {
        const Json page = call("list_payments_page", windowed(filter, limit, offset));
        EXPECT_EQ(page["rows"], slice(whole, limit, offset))
            << filter.dump() << " at " << offset << " by " << limit;
        EXPECT_EQ(page["total"], whole.size()) << filter.dump();
        EXPECT_EQ(page["total_cents"], valid_cents) << filter.dump();
      }
    }
  }

  // Searched: the ids SQL's LIKE finds, newest first, and their valid sum.
  for (const std::string search :
       {"Customer 12", "customer 1", "12", "1", "Ü", "zoë", "TXN-10", "txn-1005", "R7", "ORD",
        "-0000", "%", "_1%", "c\\_1", "c_1%", "Al", "nothing at all", "x", "T"}) {
    // The search goes into the pattern without escaping, so a percent sign or underscore typed by
    // the user works as a wildcard. The command must agree, and a backslash is an ordinary
    // character since the query names no escape.
    const std::string pattern = "%" + search + "%";
    auto conn = open();
    // Voided payments stay among the ids but add 0 to the sum, matching total and total_cents.
    // Sorting by date first agrees with the register here because the setup keeps dates and
    // timestamps in the same order.
    auto like = db::Statement::prepare(
        conn,
        "SELECT p.id, CASE WHEN p.is_void = 0 THEN p.amount ELSE 0 END FROM payments p JOIN "
        "orders o ON p.order_id = o.id JOIN customers c ON p.customer_id = c.id WHERE "
        "o.order_number LIKE ?1 OR c.name LIKE ?1 OR p.reference_number LIKE ?1 ORDER BY "
        "p.payment_date DESC, p.payment_timestamp DESC, p.id DESC");
    ASSERT_TRUE(like.ok());
    ASSERT_TRUE(like->bind(1, pattern).ok());
    Json ids = Json::array();
    int64_t cents = 0;
    while (*like->step()) {
      ids.push_back(*like->get_int(0));
      cents += *like->get_int(1);
    }
    for (const auto& [limit, offset] :
         {std::pair{5, 0}, std::pair{1000, 0}, std::pair{7, 11}, std::pair{20, 150}}) {
      // The offsets of 11 and 150 test pages deep in and past the end of a search; even a search
      // that finds all 120 payments has no rows at 150.
      const Json page = call("list_payments_page", windowed({{"search", search}}, limit, offset));
      Json page_ids = Json::array();
      for (const Json& row : page["rows"]) page_ids.push_back(row["id"]);
      EXPECT_EQ(page_ids, slice(ids, limit, offset)) << search << " at " << offset;
      EXPECT_EQ(page["total"], ids.size()) << search;
      EXPECT_EQ(page["total_cents"], cents) << search;
    }
    const Json whole = call("list_payments", {{"search", search}});
    EXPECT_EQ(whole.size(), ids.size()) << search;
    const Json cash = call("list_payments", {{"search", search}, {"method", "CASH"}});
    // Search and method together, with the expected sum worked out by a lambda that is called on
    // the spot.
    EXPECT_EQ(call("list_payments_page", windowed({{"search", search}, {"method", "CASH"}}, 9, 2)),
              Json({{"rows", slice(cash, 9, 2)},
                    {"total", cash.size()},
                    {"total_cents",
                     [&] {
                       int64_t sum = 0;
                       for (const Json& r : cash) {
                         if (!r["is_void"].get<bool>()) sum += r["amount_cents"].get<int64_t>();
                       }
                       return sum;
                     }()}}))
        << search;
  }
}

TEST_F(PaymentsTest, Outstanding) {
  const int64_t opening_only = add_customer("Opening", "1");
  const int64_t negative = add_customer("Negative", "2");
  const int64_t cancelled = add_customer("Cancelled", "3");
  // The opening balances are 1000 and -500; a negative one is credit in the customer's favour.
  sql("INSERT INTO customer_account_transactions (customer_id, transaction_type, amount, "
      "transaction_date, created_at) VALUES (" +
      std::to_string(opening_only) + ", 'OPENING_BALANCE', 1000, 'd', 't'), (" +
      std::to_string(negative) + ", 'OPENING_BALANCE', -500, 'd', 't')");
  create(order_input(negative, Json::array({line(1, 300)})));
  const int64_t gone = create(order_input(cancelled, Json::array({line(1, 300)})))["order_id"];
  // With the one order of this customer cancelled, nothing is owed, so the customer must be
  // missing from the list.
  sql("UPDATE orders SET status = 'CANCELLED' WHERE id = " + std::to_string(gone));
  call("record_payment", {{"input", pay_input(2500)}});

  Json rows = call("get_outstanding");
  std::string seen;
  for (const auto& r : rows) {
    seen += r["name"].get<std::string>() + ":" + r["opening_balance_cents"].dump() + "/" +
            r["order_outstanding_cents"].dump() + "/" + r["total_outstanding_cents"].dump() + " ";
  }
  // Each entry reads name, opening balance, unpaid orders and total. Amal owes 10000 less 2500, so
  // 7500, and for Negative the -500 and 300 add up to -200, which is still listed.
  EXPECT_EQ(seen, "Amal:0/7500/7500 Negative:-500/300/-200 Opening:1000/0/1000 ");
  // The network door takes this command whatever its argument is, even a plain text instead of an
  // object.
  EXPECT_EQ(net_ok("get_outstanding", Json("ignored")), in_network_order(rows));
}

std::string amount(const Json& cents) { return cents_decimal_text(cents.get<int64_t>()); }
// A null field becomes an empty cell; any other value must be a text, or the conversion throws.
std::string text(const Json& v) { return v.is_null() ? "" : v.get<std::string>(); }

// Every export the program writes equals the page's CSV of the rows the
// page's own list command gives under the same filters, with the screen's
// headers and cells; an export that finds nothing writes nothing and says so.
TEST_F(PaymentsTest, EveryExportIsThePagesCsvOfTheSameRows) {
  // The name, the mobile number and the reference below start with =, + and -, characters that a
  // spreadsheet may read as the start of a formula. The reference also holds a comma and quotes.
  const int64_t other = add_customer("=HYPERLINK(\"x\")", "+971 50 123 4567");
  const int64_t order2 = create(order_input(other, Json::array({line(1, 5000)})))["order_id"];
  sql("INSERT INTO customer_account_transactions (customer_id, transaction_type, amount, "
      "transaction_date, created_at) VALUES (" +
      std::to_string(other) + ", 'OPENING_BALANCE', -125, 'd', 't')");
  call("record_payment", {{"input", pay_input(105)}});
  Json card = pay_input(2000, order2);
  card["payment_method"] = "CARD";
  card["reference_number"] = "-TXN,\"77\"";
  call("record_payment", {{"input", card}});
  // After the void the new customer's order is fully unpaid again: 5000 plus the opening -125
  // makes a total of 4875, so the export has a negative amount and a reduced total.
  call("void_payment", void_args(last_payment(), 1, "said \"twice\""));

  // One export and how to check it: filters go to both command and list, cells turns one listed
  // row into the columns under headers, and none is the expected refusal, or empty when the export
  // should succeed.
  struct Export {
    std::string command;
    std::string list;
    Json filters;
    std::vector<std::string> headers;
    std::function<std::vector<std::string>(const Json&)> cells;
    std::string none;
  };
  // The order of the cells must match payment_headers below, as nothing but position ties a cell
  // to its column.
  const auto payment = [](const Json& p) {
    return std::vector<std::string>{
        text(p["order_number"]),     text(p["customer_name"]),
        text(p["payment_date"]),     amount(p["amount_cents"]),
        text(p["payment_method"]),   text(p["reference_number"]),
        text(p["recorded_by_name"]), p["is_void"].get<bool>() ? "VOIDED" : "VALID",
        text(p["void_reason"])};
  };
  const auto owing = [](const Json& c) {
    return std::vector<std::string>{text(c["customer_code"]),
                                    text(c["name"]),
                                    text(c["mobile"]),
                                    amount(c["opening_balance_cents"]),
                                    amount(c["order_outstanding_cents"]),
                                    amount(c["total_outstanding_cents"])};
  };
  const std::vector<std::string> payment_headers = {"Order #",     "Customer Name", "Payment Date",
                                                    "Amount",      "Method",        "Reference #",
                                                    "Recorded By", "Void Status",   "Void Reason"};
  const std::vector<std::string> owing_headers = {
      "Customer Code",    "Customer Name", "Mobile", "Opening Balance", "Unpaid Orders Outstanding",
      "Total Outstanding"};
  const std::vector<Export> exports = {
      {"export_payments_csv", "list_payments", Json::object(), payment_headers, payment, ""},
      {"export_payments_csv", "list_payments", {{"method", "CARD"}}, payment_headers, payment, ""},
      {"export_payments_csv",
       "list_payments",
       {{"method", "BANK"}},
       payment_headers,
       payment,
       "No payments available to export."},
      {"export_outstanding_csv", "get_outstanding_page", Json::object(), owing_headers, owing, ""},
      {"export_outstanding_csv",
       "get_outstanding_page",
       {{"search", "HYPER"}},
       owing_headers,
       owing,
       ""},
      {"export_outstanding_csv",
       "get_outstanding_page",
       {{"search", "971 50"}},
       owing_headers,
       owing,
       ""},
      {"export_outstanding_csv",
       "get_outstanding_page",
       {{"search", "nobody"}},
       owing_headers,
       owing,
       "No outstanding records available to export."},
  };

  TempDir out;
  int n = 0;
  for (const Export& e : exports) {
    const std::string name = std::to_string(++n) + ".csv";
    // The path is added to a copy, so e.filters can still be passed to the list command without
    // it.
    Json args = e.filters;
    args["path"] = (out.path() / name).string();
    if (!e.none.empty()) {
      EXPECT_EQ(refuse(e.command, args), e.none) << n;
      EXPECT_FALSE(std::filesystem::exists(out.path() / name)) << n;
      continue;
    }
    Json list_args = e.filters;
    // This command answers in pages, so it needs a window, and 100 rows are more than the
    // customers here. The sort by name is given because the comparison goes line by line and the
    // export must have the same order.
    if (e.list == "get_outstanding_page") {
      list_args["sort"] = "name_asc";
      list_args["limit"] = 100;
      list_args["offset"] = 0;
    }
    const Json listed = call(e.list, list_args);
    // list_payments answers with a plain array and the page command with an object holding rows.
    // The reference points into listed, which therefore has to outlive it.
    const Json& rows = listed.is_array() ? listed : listed["rows"];
    // Without this an export and a list that both found nothing could agree on the headers alone.
    ASSERT_FALSE(rows.empty()) << n;
    std::vector<std::vector<std::string>> lines = {e.headers};
    for (const Json& r : rows) lines.push_back(e.cells(r));
    EXPECT_TRUE(call(e.command, args).is_null()) << n;
    EXPECT_EQ(file_text(out.path() / name), page_csv(lines))
        << e.command << " " << e.filters.dump();
  }
}

}  // namespace
}  // namespace qs::testing

namespace qs::testing {
namespace {

// Customers whose balances tie and whose names differ only in letter case,
// so every sort needs its tie-break to page the same way twice.
class OutstandingPageTest : public PaymentsTest {
 protected:
  // Adds ten customers beside Amal. The first four each owe 700, made up of orders, of an opening
  // balance or of both, and two others owe 125. Emad's 900 less 100 makes 800.
  void SetUp() override {
    PaymentsTest::SetUp();
    const struct {
      const char* name;
      const char* mobile;
      int64_t opening;
      int64_t order;
    } kCustomers[] = {
        {"bilal", "0551", 0, 700},    {"Bilal", "0552", 700, 0},   {"Carla", "0553", 300, 400},
        {"dina", "0601", 0, 700},     {"Emad", "0602", -100, 900}, {"Fadi", "0603", 250, 0},
        {"Ghada 77", "0604", 0, 125}, {"hani", "0771", 125, 0},    {"Zero", "0605", 0, 0},
        {"Paid up", "0606", 0, 0},
    };
    int i = 0;
    for (const auto& c : kCustomers) {
      sql(std::string("INSERT INTO customers (customer_code, name, mobile, created_at, "
                      "updated_at) VALUES ('K-") +
          std::to_string(++i) + "', '" + c.name + "', '" + c.mobile + "', 't', 't')");
      const int64_t id = std::stoll(scalar("SELECT MAX(id) FROM customers"));
      if (c.opening != 0) {
        sql("INSERT INTO customer_account_transactions (customer_id, transaction_type, amount, "
            "transaction_date, created_at) VALUES (" +
            std::to_string(id) + ", 'OPENING_BALANCE', " + std::to_string(c.opening) +
            ", 'd', 't')");
      }
      // Paid up gets an order of 500 that is paid at once, so its balance is 0 after real
      // activity, while Zero has no order at all. Neither belongs in the list.
      if (c.order != 0 || std::string(c.name) == "Paid up") {
        const int64_t amount = c.order != 0 ? c.order : 500;
        const int64_t order = create(order_input(id, Json::array({line(1, amount)})))["order_id"];
        if (c.order == 0) call("record_payment", {{"input", pay_input(amount, order)}});
      }
    }
  }

  // The whole list filtered and sorted as the screen did it before paging.
  static Json reference(const Json& whole, const std::string& search, const std::string& sort) {
    auto lower = [](std::string s) {
      for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return s;
    };
    std::vector<Json> kept;
    for (const Json& r : whole) {
      const std::string needle = lower(search);
      // Name and code are compared in lower case and the mobile as it is. find looks for the
      // literal text, so unlike in the payments search, % and _ are ordinary characters here and
      // match none of these customers.
      if (search.empty() || lower(r["name"]).find(needle) != std::string::npos ||
          lower(r["customer_code"]).find(needle) != std::string::npos ||
          r["mobile"].get<std::string>().find(search) != std::string::npos) {
        kept.push_back(r);
      }
    }
    // "opening_desc" splits into the column "opening" and the direction -1; a key other than name,
    // opening and order falls through to the total.
    const std::string key = sort.substr(0, sort.find('_'));
    const int sign = sort.ends_with("_desc") ? -1 : 1;
    auto compare = [&](const Json& a, const Json& b) {
      if (key == "name") {
        const std::string x = lower(a["name"]), y = lower(b["name"]);
        return x < y ? -1 : x > y ? 1 : 0;
      }
      const char* column = key == "opening" ? "opening_balance_cents"
                           : key == "order" ? "order_outstanding_cents"
                                            : "total_outstanding_cents";
      const int64_t x = a[column], y = b[column];
      return x < y ? -1 : x > y ? 1 : 0;
    };
    // The sign turns the comparison round, but a tie stays 0, so customers with equal keys keep
    // the order of the whole list in both directions. Sorting ascending and reversing would turn
    // the ties round as well.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const Json& a, const Json& b) { return sign * compare(a, b) < 0; });
    return Json(kept);
  }
};

TEST_F(OutstandingPageTest, PagesPutTogetherEqualTheWholeListWithItsTotals) {
  const Json whole = call("get_outstanding");
  ASSERT_EQ(whole.size(), 9u);  // Amal's order and eight of the ten above
  // "77" finds Ghada 77 by name and hani by mobile, "077" just hani, and "k-1" finds K-1 but not
  // K-10, who owes nothing.
  for (const char* search : {"", "bilal", "BIL", "k-1", "077", "77", "055", "nobody", "%", "_"}) {
    for (const char* sort : {"name_asc", "name_desc", "opening_asc", "opening_desc", "order_asc",
                             "order_desc", "total_asc", "total_desc"}) {
      const Json expected = reference(whole, search, sort);
      // The sums run over everything the search keeps, as the totals of a page must not depend on
      // its window.
      int64_t opening = 0, orders = 0;
      for (const Json& r : expected) {
        opening += r["opening_balance_cents"].get<int64_t>();
        orders += r["order_outstanding_cents"].get<int64_t>();
      }
      for (const int64_t limit : {1, 2, 4, 1000}) {
        Json joined = Json::array();
        // The end is included, so a search without results still makes one call, which checks the
        // zero totals. With 9 rows and a limit of 1, the last call at offset 9 must add nothing.
        for (int64_t offset = 0; offset <= static_cast<int64_t>(expected.size()); offset += limit) {
          const Json page = call("get_outstanding_page",
                                 windowed({{"search", search}, {"sort", sort}}, limit, offset));
          EXPECT_EQ(page["total"], expected.size()) << search << " " << sort;
          EXPECT_EQ(page["opening_cents"], opening) << search << " " << sort;
          EXPECT_EQ(page["order_cents"], orders) << search << " " << sort;
          EXPECT_EQ(page["total_cents"], opening + orders) << search << " " << sort;
          for (const Json& r : page["rows"]) joined.push_back(r);
        }
        // Putting the pages together shows a customer that is skipped or repeated at a page
        // border, which can happen when ties are ordered differently from one call to the next.
        EXPECT_EQ(joined, expected) << "search '" << search << "' sort " << sort << " by " << limit;
      }
    }
  }
  // No sort named is the largest total first; the network door answers the same.
  const Json first = call("get_outstanding_page", windowed({}, 3, 0));
  // With no sort given, the four customers who owe 700 compete for places after Amal and Emad, so
  // the third row depends on the tie-break.
  EXPECT_EQ(first["rows"], slice(reference(whole, "", "total_desc"), 3, 0));
  EXPECT_EQ(net_ok("get_outstanding_page", windowed({}, 3, 0)), in_network_order(first));
}

// Applies changes one after another without a reset, so each step starts from the balances the
// last one left. Most are plain SQL that bypasses the commands, so the figures behind the pages
// must follow the tables themselves.
TEST_F(OutstandingPageTest, PagesFollowEveryChangeOfABalance) {
  auto id_of = [&](const std::string& name) {
    return scalar("SELECT id FROM customers WHERE name = '" + name + "'");
  };
  const struct {
    const char* name;
    std::function<void()> write;
  } kSteps[] = {
      {"renamed", [&] { sql("UPDATE customers SET name = 'Aaron' WHERE name = 'Zero'"); }},
      {"opening balance raised",
       [&] {
         sql("INSERT INTO customer_account_transactions (customer_id, transaction_type, amount, "
             "transaction_date, created_at) VALUES (" +
             id_of("Aaron") + ", 'OPENING_BALANCE', 40, 'd', 't')");
       }},
      {"opening balance moved to another customer",
       [&] {
         // Moves and changes the amount in one statement: Fadi's 250 goes away, and Paid up
         // appears with 251. Both the old and the new customer need their figures updated.
         sql("UPDATE customer_account_transactions SET customer_id = " + id_of("Paid up") +
             ", amount = amount + 1 WHERE customer_id = " + id_of("Fadi"));
       }},
      {"opening balance deleted",
       [&] {
         sql("DELETE FROM customer_account_transactions WHERE customer_id = " + id_of("hani"));
       }},
      {"order paid in full",
       [&] {
         // Pays dina's one order of 700 in full, so she leaves the list until the next step.
         const int64_t order =
             std::stoll(scalar("SELECT MIN(id) FROM orders WHERE customer_id = " + id_of("dina")));
         call("record_payment", {{"input", pay_input(700, order)}});
       }},
      {"payment voided",
       [&] {
         // The newest payment is the 700 just recorded, so this puts dina back.
         call("void_payment", {{"paymentId", std::stoll(scalar("SELECT MAX(id) FROM payments"))},
                               {"voidedBy", 1},
                               {"voidReason", "typo"}});
       }},
      {"order cancelled",
       [&] { sql("UPDATE orders SET status = 'CANCELLED' WHERE customer_id = " + id_of("Emad")); }},
      {"customer added and given another id",
       [&] {
         // The id changes before the opening balance is added, so the 60 must be counted under 901
         // and nothing may stay behind under 900.
         sql("INSERT INTO customers (id, customer_code, name, mobile, created_at, updated_at) "
             "VALUES (900, 'K-900', 'Nadia', '0700', 't', 't')");
         sql("UPDATE customers SET id = 901 WHERE id = 900");
         sql("INSERT INTO customer_account_transactions (customer_id, transaction_type, amount, "
             "transaction_date, created_at) VALUES (901, 'OPENING_BALANCE', 60, 'd', 't')");
       }},
      {"customer deleted",
       [&] {
         // The transactions go before the customer they refer to, so no row is left pointing to a
         // missing customer.
         sql("DELETE FROM customer_account_transactions WHERE customer_id = 901");
         sql("DELETE FROM customers WHERE id = 901");
       }},
  };
  for (const auto& step : kSteps) {
    step.write();
    const Json whole = call("get_outstanding");
    for (const char* sort : {"name_asc", "name_desc", "opening_asc", "opening_desc", "order_asc",
                             "order_desc", "total_asc", "total_desc"}) {
      const Json expected = reference(whole, "", sort);
      Json joined = Json::array();
      int64_t opening = 0, orders = 0;
      for (const Json& r : expected) {
        opening += r["opening_balance_cents"].get<int64_t>();
        orders += r["order_outstanding_cents"].get<int64_t>();
      }
      // A small step of 3 splits the list across several pages, so a changed balance must also
      // move its customer to the right page.
      for (int64_t offset = 0; offset <= static_cast<int64_t>(expected.size()); offset += 3) {
        const Json page = call("get_outstanding_page", windowed({{"sort", sort}}, 3, offset));
        EXPECT_EQ(page["total"], expected.size()) << step.name << " " << sort;
        EXPECT_EQ(page["opening_cents"], opening) << step.name << " " << sort;
        EXPECT_EQ(page["order_cents"], orders) << step.name << " " << sort;
        for (const Json& r : page["rows"]) joined.push_back(r);
      }
      EXPECT_EQ(joined, expected) << step.name << " " << sort;
    }
    auto conn = open();
    // Compares the stored figures with a fresh count from the tables after each step, which names
    // the step that first put them out of line, even if the pages still look right.
    EXPECT_EQ(*db::figures_differing_from_recount(conn), std::vector<std::string>{}) << step.name;
  }
  // Checks that the first step really renamed a customer: Aaron still owes 40 at the end, so the
  // name must be in the list.
  EXPECT_NE(call("get_outstanding").dump().find("Aaron"), std::string::npos);
}

// Window and sort are checked against fixed rules and refused with a text that repeats the unknown
// sort word for word. A column without a direction, such as "total", is not a sort name. The empty
// braces passed to windowed make a null value, which turns into an object when the limit is set.
TEST_F(OutstandingPageTest, RefusesABadWindowOrSort) {
  const struct {
    Json args;
    const char* text;
  } kCases[] = {
      {windowed({}, 0, 0), "Page limit must be from 1 to 1000"},
      {windowed({}, 1001, 0), "Page limit must be from 1 to 1000"},
      {windowed({}, 10, -1), "Page offset must not be negative"},
      {windowed({{"sort", "total"}}, 10, 0), "Unknown sort: total"},
      {windowed({{"sort", "name_asc; DROP TABLE customers"}}, 10, 0),
       "Unknown sort: name_asc; DROP TABLE customers"},
  };
  for (const auto& c : kCases) EXPECT_EQ(refuse("get_outstanding_page", c.args), c.text) << c.args;
  // The customers must all still be there after the refused calls, including the one whose sort
  // held a DROP TABLE statement.
  EXPECT_EQ(call("get_outstanding").size(), 9u);
}

}  // namespace
}  // namespace qs::testing
