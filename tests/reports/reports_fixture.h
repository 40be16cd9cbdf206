// A shop database for the report and dashboard tests: orders, payments and
// tasks written by plain statements on chosen dates, a clock set per test,
// and calls through both doors that must give the same answer.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/clock.h"
#include "orders/orders_fixture.h"
#include "orders/payment_ledger.h"

namespace qs::testing {

class ReportsTest : public OrdersTest {
 protected:
  // Sets the clock to the instant `t`, where it stays.
  void set_now(SystemTime t) {
    now_.reset();
    now_.emplace([t] { return t; });
  }
  // Sets the clock to noon UTC of the date.
  void set_today(std::chrono::year_month_day day) {
    set_now(std::chrono::sys_days{day} + std::chrono::hours{12});
  }

  // An order of `customer` on `date`; its payment status follows from
  // `paid`. Returns its id.
  int64_t add_order(int64_t customer, const std::string& date, int64_t total,
                    const std::string& status = "RECEIVED", int64_t paid = 0,
                    const std::string& expected = "NULL") {
    const std::string n = std::to_string(++orders_);
    sql("INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, "
        "expected_delivery_date, subtotal, grand_total, amount_paid, payment_status, status, "
        "created_by, created_at, updated_at) VALUES ('ORD-" +
        n + "', " + std::to_string(customer) + ", '" + date + "', 't', " + expected + ", " +
        std::to_string(total) + ", " + std::to_string(total) + ", " + std::to_string(paid) + ", '" +
        std::string(orders::payment_status_of(paid, total)) + "', '" + status + "', 1, 't', 't')");
    return std::stoll(scalar("SELECT MAX(id) FROM orders"));
  }
  void add_line(int64_t order, const std::string& item, const std::string& service,
                int64_t quantity, int64_t line_total) {
    sql("INSERT INTO order_items (order_id, item_name, service_name, quantity, unit_price, "
        "line_total, created_at) VALUES (" +
        std::to_string(order) + ", '" + item + "', '" + service + "', " + std::to_string(quantity) +
        ", 0, " + std::to_string(line_total) + ", 't')");
  }
  // A payment on `order` with the stored date text `date`.
  int64_t add_payment(int64_t order, const std::string& date, int64_t amount,
                      const std::string& method = "CASH", const std::string& reference = "NULL",
                      bool is_void = false) {
    sql("INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, amount, "
        "payment_method, reference_number, is_void, created_at) SELECT id, customer_id, '" +
        date + "', 't', " + std::to_string(amount) + ", '" + method + "', " + reference + ", " +
        (is_void ? "1" : "0") + ", 't' FROM orders WHERE id = " + std::to_string(order));
    return std::stoll(scalar("SELECT MAX(id) FROM payments"));
  }

  // The arguments as the page sends them: each camelCase key, and beside it
  // its snake_case key for a server terminal.
  static Json with_network_keys(const Json& args) {
    Json out = args;
    for (const auto& [key, value] : args.items()) {
      std::string snake;
      for (char c : key) {
        if (c >= 'A' && c <= 'Z') {
          snake += '_';
          snake += static_cast<char>(c - 'A' + 'a');
        } else {
          snake += c;
        }
      }
      out[snake] = value;
    }
    return out;
  }

  // The result of a page call, which the network door must answer with the
  // same values, its keys in byte order.
  Json both(const std::string& name, const Json& page_args = Json::object()) {
    const Json sent = with_network_keys(page_args);
    Json page = call(name, sent);
    EXPECT_EQ(net_ok(name, sent), in_network_order(page)) << name << " " << sent.dump();
    return page;
  }

  std::optional<ScopedClockOverride> now_;
  int orders_ = 0;
};

}  // namespace qs::testing
