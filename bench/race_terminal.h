// One racing terminal of bench/lan_race.cpp: signs in to the LAN server and
// makes its calls on orders that every terminal works on at once (the
// shared ones made before the race, and the newest ones that list_orders
// shows), keeping a record of every call (race_record.h).
//
// The mix: orders created with no payment, a part payment or about the
// whole total; payments of a guessed part or of what the order still owes;
// voids of a payment (an administrator's; a cashier's try is refused);
// item edits; status moves, now and then to COMPLETED or CANCELLED;
// cancellations; lists that show the others' newest orders; and, at an
// administrator's, a backup now and then.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "race_record.h"
#include "support/order_input.h"

namespace qs::bench {

struct TerminalPlan {
  int index = 0;
  uint16_t port = 0;
  std::string username;
  std::string password;
  bool admin = false;
  int calls = 0;                       // requests to make, sign-in not counted
  std::vector<int64_t> shared_orders;  // made before the race
  std::vector<int64_t> customers;      // the orders' customers
  std::string run_id;                  // starts every marker of the run
  int backups = 0;                     // an administrator's backups over the run
};

class RaceTerminal {
 public:
  explicit RaceTerminal(const TerminalPlan& plan)
      : plan_(plan), client_("127.0.0.1", plan.port), random_(0x5eed + plan.index) {
    // From an address of its own, as from a machine of its own: sign-ins
    // side by side from one address are slowed down as guesses.
    client_.set_interface("127.0.0." + std::to_string(2 + plan.index % 250));
    client_.set_keep_alive(true);
    client_.set_tcp_nodelay(true);
    // Writes wait their turn behind every other terminal's, and a backup of
    // a large shop takes seconds: only a server that stopped answering
    // should end a call.
    client_.set_read_timeout(std::chrono::seconds(120));
    client_.set_write_timeout(std::chrono::seconds(30));
    recent_.assign(plan.shared_orders.begin(), plan.shared_orders.end());
  }

  // Signs in; false (with the reason in `why`) when the server refuses.
  bool sign_in(std::string& why) {
    CallRecord r = call("login", {{"username", plan_.username}, {"password", plan_.password}});
    if (!r.ok()) {
      why = r.text;
      return false;
    }
    token_ = last_answer_.value("session_token", "");
    return !token_.empty();
  }

  // Makes the plan's calls; every one of them is in records().
  void run() {
    const int backup_every = plan_.backups > 0 ? plan_.calls / (plan_.backups + 1) : 0;
    int next_backup = backup_every;
    while (made_ < plan_.calls) {
      if (plan_.admin && backup_every > 0 && made_ >= next_backup) {
        backup();
        next_backup += backup_every;
        continue;
      }
      // A cashier's void is refused; it tries one now and then all the same.
      const int roll = pick(0, 99);
      if (roll < 22) {
        create_order();
      } else if (roll < 40) {
        record_payment();
      } else if (roll < 54) {
        if (plan_.admin || roll == 40) {
          void_payment();
        } else {
          record_payment();
        }
      } else if (roll < 68) {
        edit_items();
      } else if (roll < 82) {
        change_status();
      } else if (roll < 85) {
        cancel();
      } else {
        list_newest();
      }
    }
  }

  // The set-up's calls, made before the race: a customer with an opening
  // balance, and an order (its id, 0 when refused).
  int64_t add_customer(const std::string& name, const std::string& mobile, int64_t opening) {
    const CallRecord r = call("save_customer", {{"input",
                                                 {{"name", name},
                                                  {"mobile", mobile},
                                                  {"opening_balance_cents", opening},
                                                  {"ignore_duplicate_mobile", true}}}});
    return r.ok() ? last_answer_.value("id", int64_t{0}) : 0;
  }
  void use_customers(std::vector<int64_t> ids) { plan_.customers = std::move(ids); }
  int64_t add_order() {
    create_order();
    return records_.back().order_id;
  }

  const std::vector<CallRecord>& records() const { return records_; }

 private:
  using Json = nlohmann::json;

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string next_marker() {
    return plan_.run_id + "-" + std::to_string(plan_.index) + "-" + std::to_string(++serial_);
  }

  // An order that the other terminals work on too: one made before the
  // race, or one of the newest seen.
  int64_t shared_order() {
    if (pick(0, 3) == 0 || recent_.empty()) {
      return plan_.shared_orders[static_cast<std::size_t>(
          pick(0, static_cast<int>(plan_.shared_orders.size()) - 1))];
    }
    return recent_[static_cast<std::size_t>(pick(0, static_cast<int>(recent_.size()) - 1))];
  }

  void remember(int64_t order_id) {
    recent_.push_back(order_id);
    while (recent_.size() > 60) recent_.pop_front();
  }

  Json lines() {
    Json items = Json::array();
    const int count = pick(1, 3);
    for (int i = 0; i < count; ++i) {
      items.push_back({{"item_name", i % 2 == 0 ? "Shirt" : "Trousers"},
                       {"service_name", i % 3 == 0 ? "Wash & Iron" : "Dry Clean"},
                       {"quantity", pick(1, 3)},
                       {"unit_price_cents", pick(3, 30) * 100}});
    }
    return items;
  }

  static int64_t subtotal_of(const Json& items) {
    int64_t sum = 0;
    for (const Json& line : items) {
      sum += line["quantity"].get<int64_t>() * line["unit_price_cents"].get<int64_t>();
    }
    return sum;
  }

  // One request; the record is kept and returned. A 200 answer's JSON is in
  // last_answer_.
  CallRecord call(const std::string& cmd, const Json& args, const CallRecord& about = {}) {
    CallRecord r = about;
    r.cmd = cmd;
    httplib::Headers headers;
    if (!token_.empty()) headers.emplace("Authorization", "Bearer " + token_);
    const std::string body = Json{{"cmd", cmd}, {"args", args}}.dump();
    const auto started = std::chrono::steady_clock::now();
    auto answer = client_.Post("/api/v1/invoke", headers, body, "application/json");
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
               .count();
    last_answer_ = nullptr;
    if (!answer) {
      r.status = kNoAnswer;
      r.text = httplib::to_string(answer.error());
    } else {
      r.status = answer->status;
      if (r.ok()) {
        last_answer_ = Json::parse(answer->body, nullptr, /*allow_exceptions=*/false);
      } else {
        r.text = answer->body;
      }
    }
    if (cmd != "login") {
      ++made_;
      records_.push_back(r);
    }
    // A server being started again refuses connections for a moment, and
    // forgets its sessions.
    if (!r.answered()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (r.status == 401 && cmd != "login") {
      std::string ignored;
      sign_in(ignored);
    }
    return r;
  }

  void create_order() {
    const Json items = lines();
    CallRecord r;
    r.marker = next_marker();
    Json input = qs::testing::order_input(plan_.customers[static_cast<std::size_t>(pick(
                                              0, static_cast<int>(plan_.customers.size()) - 1))],
                                          items, "2026-03-01");
    input["order_notes"] = r.marker;
    input["created_by"] = 0;
    // No discount and no delivery charge: the total is at least the
    // lines' sum, so that sum is a payment the order always takes.
    const int kind = pick(0, 3);
    if (kind > 1) {
      r.amount = kind == 2 ? 100 : subtotal_of(items);
      input["payment"] = {
          {"amount_cents", r.amount}, {"payment_method", "CASH"}, {"reference_number", r.marker}};
    }
    call("create_order", {{"input", input}}, r);
    if (!records_.back().ok()) return;
    records_.back().order_id = last_answer_.value("order_id", int64_t{0});
    records_.back().detail = last_answer_.value("order_number", "");
    remember(records_.back().order_id);
  }

  void record_payment() {
    CallRecord r;
    r.order_id = shared_order();
    if (pick(0, 1) == 0) {
      r.amount = pick(1, 30) * 50;
    } else {
      // What the order still owes, as a counter settling it would pay;
      // another terminal may pay first.
      if (!call("get_order_details", {{"order_id", r.order_id}}).ok()) return;
      r.amount = last_answer_.value("grand_total_cents", int64_t{0}) -
                 last_answer_.value("amount_paid_cents", int64_t{0});
      if (r.amount <= 0 || made_ >= plan_.calls) return;
    }
    r.marker = next_marker();
    call("record_payment",
         {{"input",
           {{"order_id", r.order_id},
            {"amount_cents", r.amount},
            {"payment_method", pick(0, 1) == 0 ? "CASH" : "CARD"},
            {"reference_number", r.marker},
            {"recorded_by", 0}}}},
         r);
  }

  void void_payment() {
    const int64_t order = shared_order();
    if (!call("get_order_payments", {{"order_id", order}}).ok()) return;
    std::vector<int64_t> valid;
    for (const Json& p : last_answer_) {
      if (!p.value("is_void", true)) valid.push_back(p.value("id", int64_t{0}));
    }
    if (valid.empty() || made_ >= plan_.calls) return;
    CallRecord r;
    r.order_id = order;
    r.payment_id = valid[static_cast<std::size_t>(pick(0, static_cast<int>(valid.size()) - 1))];
    r.marker = next_marker();
    call("void_payment", {{"payment_id", r.payment_id}, {"voided_by", 0}, {"reason", r.marker}}, r);
  }

  void edit_items() {
    CallRecord r;
    r.order_id = shared_order();
    r.marker = next_marker();
    call("update_order_items", {{"order_id", r.order_id}, {"user_id", 0}, {"items", lines()}}, r);
  }

  void change_status() {
    static constexpr const char* kMoves[] = {"PROCESSING", "READY", "RECEIVED"};
    CallRecord r;
    r.order_id = shared_order();
    r.marker = next_marker();
    const int roll = pick(0, 99);
    r.detail = roll < 3 ? "COMPLETED" : roll < 5 ? "CANCELLED" : kMoves[roll % 3];
    call("update_order_status",
         {{"order_id", r.order_id},
          {"new_status", r.detail},
          {"changed_by", 0},
          {"notes", r.marker}},
         r);
  }

  void cancel() {
    CallRecord r;
    r.order_id = shared_order();
    r.marker = next_marker();
    call("cancel_order", {{"order_id", r.order_id}, {"cancelled_by", 0}, {"reason", r.marker}}, r);
  }

  void list_newest() {
    if (!call("list_orders", {{"limit", 15}, {"offset", 0}}).ok()) return;
    for (const Json& row : last_answer_) remember(row.value("id", int64_t{0}));
  }

  void backup() {
    CallRecord r = call("backup_now", Json::object());
    if (r.ok() && last_answer_.is_string()) records_.back().text = last_answer_.get<std::string>();
  }

  TerminalPlan plan_;
  httplib::Client client_;
  std::mt19937 random_;
  std::string token_;
  Json last_answer_;
  std::deque<int64_t> recent_;
  std::vector<CallRecord> records_;
  int made_ = 0;
  int64_t serial_ = 0;
};

}  // namespace qs::bench
