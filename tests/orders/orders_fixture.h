// A fresh shop database per test, reached only through the two command
// doors (support/doors.h).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "core/clock.h"
#include "db/database.h"
#include "db/init_database.h"
#include "support/doors.h"
#include "support/initialized_database.h"
#include "support/order_input.h"
#include "support/temp_dir.h"

namespace qs::testing {

using Json = OrderedJson;

class OrdersTest : public ::testing::Test, public Doors {
 protected:
  OrdersTest()
      : clock_([this] {
          // Each reading is one second later, so timestamps of one test differ.
          return SystemTime{std::chrono::sys_days{std::chrono::year{2026} / 3 / 1}} +
                 std::chrono::hours{9} + std::chrono::seconds{ticks_++};
        }) {}

  void SetUp() override {
    set_db_path(path());
    auto conn = db::Connection::open(path());
    ASSERT_TRUE(conn.ok()) << conn.error().text;
    auto init = db::init_database(*conn);
    ASSERT_TRUE(init.ok()) << init.error().text;
  }

  std::string path() const { return path_; }
  db::Connection open() {
    auto conn = db::Connection::open(path());
    EXPECT_TRUE(conn.ok());
    return std::move(conn).value();
  }

  // Runs SQL that the test needs to arrange the database.
  void sql(const std::string& text) {
    auto conn = open();
    auto r = db::execute_sql(conn, text);
    ASSERT_TRUE(r.ok()) << r.error().text << " in " << text;
  }

  // The first column of the first row as text ("NULL" for null).
  std::string scalar(const std::string& query) {
    auto conn = open();
    auto stmt = db::Statement::prepare(conn, query);
    EXPECT_TRUE(stmt.ok()) << stmt.error().text;
    if (!stmt.ok() || !stmt->step_row().ok()) return "<no row>";
    const unsigned char* text = sqlite3_column_text(stmt->handle(), 0);
    return text ? reinterpret_cast<const char*>(text) : "NULL";
  }
  int64_t count(const std::string& table) {
    return std::stoll(scalar("SELECT COUNT(*) FROM " + table));
  }

  int64_t add_user(const std::string& name, const std::string& role, bool active = true) {
    sql("INSERT INTO users (name, username, password_hash, role, is_active, created_at, "
        "updated_at) VALUES ('" +
        name + "', '" + name + "', 'x', '" + role + "', " + (active ? "1" : "0") + ", 't', 't')");
    return std::stoll(scalar("SELECT MAX(id) FROM users"));
  }
  int64_t add_customer(const std::string& name, const std::string& mobile) {
    sql("INSERT INTO customers (customer_code, name, mobile, created_at, updated_at) VALUES ('C-" +
        name + "', '" + name + "', '" + mobile + "', 't', 't')");
    return std::stoll(scalar("SELECT MAX(id) FROM customers"));
  }
  void set_setting(const std::string& key, const std::string& value) {
    sql("INSERT INTO settings (key, value, updated_at) VALUES ('" + key + "', '" + value +
        "', 't') ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  }

  // `args` with a page's window added.
  static Json windowed(Json args, int64_t limit, int64_t offset) {
    args["limit"] = limit;
    args["offset"] = offset;
    return args;
  }
  // The rows of a whole list that a page at this window holds.
  static Json slice(const Json& rows, int64_t limit, int64_t offset) {
    Json out = Json::array();
    for (int64_t i = offset; i < static_cast<int64_t>(rows.size()) && i < offset + limit; ++i) {
      out.push_back(rows[i]);
    }
    return out;
  }

  static Json line(int64_t quantity, int64_t unit_price, const std::string& name = "Shirt") {
    return order_line<Json>(quantity, unit_price, name);
  }
  // A NORMAL order of the given lines for `customer`, made by user 1.
  static Json order_input(int64_t customer, Json items) {
    return testing::order_input(customer, std::move(items), "2020-01-01");
  }
  // Creates an order through the page door; returns its OrderCreated.
  Json create(const Json& input) { return call("create_order", {{"input", input}}); }

  // The business date of the fixed clock.
  std::string today() const { return local_date(now_utc()); }

  TempDir dir_;
  std::string path_ = shop_database_path(dir_);
  ScopedInstallValues install_values_{test_install_values()};
  std::atomic<int64_t> ticks_{0};
  ScopedClockOverride clock_;
};

// A shop without tax holding one order of 100.00 for one customer.
class OneOrderTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    set_setting("tax_enabled", "false");
    customer_ = add_customer("Amal", "0501234567");
    order_ = create(order_input(customer_, Json::array({line(1, 10000)})))["order_id"];
  }
  int64_t customer_ = 0;
  int64_t order_ = 0;
};

}  // namespace qs::testing
