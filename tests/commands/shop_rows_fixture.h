// A shop with a row or two in every table, each column the schema lets be
// NULL holding a value, and the commands that read it: for tests that change
// columns of every row and check that every reader still answers.
#pragma once

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "backup/machine_identity.h"
#include "backup/restore.h"
#include "commands/command_table.h"
#include "db/query_value.h"
#include "orders/orders_fixture.h"
#include "support/fake_machine_identity.h"
#include "support/row_time.h"

namespace qs::testing {

struct Column {
  std::string table;
  std::string name;
  std::string default_value;  // as declared, SQL; empty when none
};

class ShopRowsTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    const std::string day = "'" + today() + "'";
    // One row or two in every table, each column the schema lets be NULL
    // holding a value, so that setting it to NULL changes what is read.
    sql("INSERT INTO users (id, name, mobile, email, username, password_hash, role, is_active, "
        "is_system, created_at, updated_at) VALUES (50, 'Dan', '0500', 'd@x', 'dan', 'x', "
        "'DRIVER', 1, 0, " +
        kRowTime + ", " + kRowTime + ")");
    sql("INSERT INTO customers (id, customer_code, name, mobile, alternate_mobile, email, "
        "address, area, building, flat_villa, customer_type, notes, is_system, is_active, "
        "created_at, updated_at) VALUES (50, 'CUST-000050', 'Ann', '0501', '0502', 'a@x', "
        "'Street 1', 'Marina', 'Tower', 'Flat 2', 'Regular', 'likes starch', 0, 1, " +
        kRowTime + ", " + kRowTime + ")");
    sql("INSERT INTO customer_account_transactions (customer_id, transaction_type, amount, "
        "reference, notes, transaction_date, created_by, created_at) VALUES (50, "
        "'OPENING_BALANCE', 2500, 'Opening Balance', 'CSV Import', " +
        day + ", 1, " + kRowTime + ")");
    sql("INSERT INTO item_categories (id, name, description, display_order, is_active, "
        "created_at, updated_at) VALUES (500, 'Null Suits', 'formal', 1, 1, " +
        kRowTime + ", " + kRowTime + ")");
    sql("INSERT INTO services (id, name, description, display_order, is_active, created_at, "
        "updated_at) VALUES (500, 'Null Steam', 'hot', 1, 1, " +
        kRowTime + ", " + kRowTime + ")");
    sql("INSERT INTO items (id, item_code, name, category_id, image_path, description, "
        "display_order, is_active, created_at, updated_at) VALUES (500, 'NUL-1', 'Suit', 500, "
        "'suit.webp', 'two piece', 1, 1, " +
        kRowTime + ", " + kRowTime + ")");
    sql("INSERT INTO item_service_prices (item_id, service_id, price, is_active, created_at, "
        "updated_at) VALUES (500, 500, 1500, 1, " +
        kRowTime + ", " + kRowTime + ")");
    sql("INSERT INTO time_slots (id, slot_name, start_time, end_time, display_order, is_active) "
        "VALUES (500, 'Noon', '12:00', '13:00', 9, 1)");
    for (const std::string& order : {std::string("50, 'ORD-000050', 'RECEIVED', NULL, NULL, NULL"),
                                     "51, 'ORD-000051', 'CANCELLED', 'lost', 1, " + kRowTime}) {
      sql("INSERT INTO orders (id, order_number, status, cancelled_reason, cancelled_by, "
          "cancelled_at, customer_id, order_date, order_timestamp, expected_delivery_date, "
          "priority, pickup_required, delivery_required, order_notes, garment_instructions, "
          "subtotal, priority_surcharge_pct, priority_surcharge_amount, discount_type, "
          "discount_value, discount_amount, tax_enabled, tax_rate, tax_amount, delivery_charge, "
          "grand_total, amount_paid, payment_status, created_by, created_at, updated_at, "
          "surcharge_type) VALUES (" +
          order + ", 50, " + day + ", '" + today() + "T09:00:00+00:00', " + day +
          ", 'EXPRESS', 1, 1, 'ring first', 'no bleach', 3000, 2500, 750, 'PERCENT', 1000, 375, "
          "1, 500, 169, 100, 3544, 1000, 'PARTIAL', 1, " +
          kRowTime + ", " + kRowTime + ", 'PERCENT')");
    }
    sql("INSERT INTO order_items (order_id, item_id, item_name, service_id, service_name, "
        "quantity, unit_price, line_total, created_at) VALUES (50, 500, 'Suit', 500, 'Steam', 2, "
        "1500, 3000, " +
        kRowTime + "), (51, 500, 'Suit', 500, 'Steam', 2, 1500, 3000, " + kRowTime + ")");
    sql("INSERT INTO order_status_history (order_id, previous_status, new_status, changed_by, "
        "notes, changed_at) VALUES (50, 'RECEIVED', 'RECEIVED', 1, 'checked', " +
        kRowTime + ")");
    for (const std::string& voided :
         {std::string("0, NULL, NULL, NULL"), "1, 1, " + kRowTime + ", 'typo'"}) {
      sql("INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, amount, "
          "payment_method, reference_number, notes, recorded_by, is_void, voided_by, voided_at, "
          "void_reason, created_at) VALUES (50, 50, " +
          day + ", '" + today() + "T09:00:00+00:00', 1000, 'CASH', 'R-1', 'till 2', 1, " + voided +
          ", " + kRowTime + ")");
    }
    sql("INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, time_slot_id, "
        "address, assigned_to, status, notes, completed_at, signature_path, coordinates, "
        "created_at, updated_at) VALUES (50, 50, 'DELIVERY', " +
        day + ", 500, 'Street 1', 50, 'ASSIGNED', 'gate 3', " + kRowTime +
        ", 'sig.png', '25.1,55.2', " + kRowTime + ", " + kRowTime + ")");
    sql("INSERT INTO expense_categories (id, name, is_active) VALUES (500, 'Null Sundries', 1)");
    for (const std::string& voided :
         {std::string("0, NULL, NULL, NULL"), "1, 1, " + kRowTime + ", 'typo'"}) {
      sql("INSERT INTO expenses (expense_date, category_id, description, amount, payment_method, "
          "reference, notes, is_void, voided_by, voided_at, void_reason, created_by, created_at, "
          "updated_at) VALUES (" +
          day + ", 500, 'March', 9000, 'CASH', 'E-1', 'landlord', " + voided + ", 1, " + kRowTime +
          ", " + kRowTime + ")");
    }
    sql("INSERT INTO import_logs (import_type, filename, total_rows, success_count, skip_count, "
        "error_count, error_details, imported_by, imported_at) VALUES ('PRICING', 'a.csv', 1, 1, "
        "0, 0, '', 1, " +
        kRowTime + ")");
    sql("INSERT INTO audit_logs (action, entity_type, entity_id, user_id, details, created_at) "
        "VALUES ('UPDATE', 'order', 50, 1, '{}', " +
        kRowTime + ")");
  }

  // Every column of the program's tables for which `condition` holds (SQL
  // over the column's pragma_table_info row, named c).
  std::vector<Column> columns_where(const std::string& condition) {
    auto conn = open();
    auto stmt = db::Statement::prepare(
        conn,
        "SELECT m.name, c.name, coalesce(c.dflt_value, '') FROM sqlite_schema AS m, "
        "pragma_table_info(m.name) AS c WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' AND "
        "(" +
            condition + ") ORDER BY m.name, c.cid");
    EXPECT_TRUE(stmt.ok());
    std::vector<Column> columns;
    while (stmt.ok() && stmt->step().value()) {
      columns.push_back(
          {stmt->get_text(0).value(), stmt->get_text(1).value(), stmt->get_text(2).value()});
    }
    EXPECT_FALSE(columns.empty()) << condition;
    return columns;
  }

  // Every column of the program's tables that the schema lets be NULL.
  std::vector<Column> nullable_columns() {
    return columns_where("c.\"notnull\" = 0 AND NOT (c.pk = 1 AND c.type = 'INTEGER')");
  }

  // The read commands of `rows` (a unit of work that only reads, or a whole
  // register) that `list` leaves out; sign-in aside, which a test makes with
  // an account's password, and the exports to a chosen file (an argument
  // "path") or as a client terminal's text (csv_answer), which write what a
  // list's own reader answers and refuse an empty list.
  static std::vector<std::string> left_out(std::span<const commands::CommandRow> rows,
                                           const std::vector<std::pair<std::string, Json>>& list) {
    std::vector<std::string> missing;
    for (const commands::CommandRow& row : rows) {
      const bool reads = row.tx == commands::Tx::kRead || row.whole_register;
      if (!reads || row.state_key.empty() || row.name == "login" || row.csv_answer) continue;
      const auto args = row.args != nullptr ? row.args() : std::span<const FieldSpec>();
      if (std::any_of(args.begin(), args.end(),
                      [](const FieldSpec& field) { return field.key == "path"; })) {
        continue;
      }
      const bool listed = std::any_of(
          list.begin(), list.end(), [&row](const auto& entry) { return entry.first == row.name; });
      if (!listed) missing.emplace_back(row.name);
    }
    return missing;
  }

  // The commands that read the shop, with arguments that reach the rows
  // above: every read command of the command table, or the test that
  // sweeps them fails naming the one left out.
  std::vector<std::pair<std::string, Json>> readers() const {
    std::vector<std::pair<std::string, Json>> list = sweep();
    for (const std::string& name : left_out(commands::all_commands(), list)) {
      ADD_FAILURE() << "the read command " << name << " is not swept: give it arguments in sweep()";
    }
    return list;
  }

  // The read commands with their arguments.
  static std::vector<std::pair<std::string, Json>> sweep() {
    const Json range = {{"startDate", "2000-01-01"}, {"endDate", "2100-01-01"}};
    const Json page = {{"limit", 100}, {"offset", 0}};
    auto with = [](Json a, const Json& b) {
      for (const auto& [k, v] : b.items()) a[k] = v;
      return a;
    };
    std::vector<std::pair<std::string, Json>> list = {
        {"get_settings", Json::object()},
        {"is_first_run", Json::object()},
        {"list_users", Json::object()},
        {"get_drivers", Json::object()},
        {"list_audit_logs", page},
        {"get_pos_init_data", Json::object()},
        {"get_categories", Json::object()},
        {"get_services", Json::object()},
        {"get_items", Json::object()},
        {"get_time_slots", Json::object()},
        {"get_customers", Json::object()},
        {"get_customer_details", {{"customerId", 50}}},
        {"get_report_customer_statement", {{"customerId", 50}}},
        {"list_orders", page},
        {"get_outstanding", Json::object()},
        {"get_outstanding_page", page},
        {"list_payments", Json::object()},
        {"list_payments_page", page},
        {"list_all_pickup_delivery", Json::object()},
        {"list_all_pickup_delivery_page", page},
        {"list_today_pickup_delivery", Json::object()},
        {"get_expense_categories", Json::object()},
        {"list_expenses", Json::object()},
        {"get_report_customer_activity", Json::object()},
        {"get_report_outstanding", Json::object()},
    };
    for (const char* period : {"today", "this_week", "this_month"}) {
      list.push_back({"get_dashboard_kpis", {{"period", period}}});
    }
    for (const int64_t order : {50, 51}) {
      list.push_back({"get_order_details", {{"orderId", order}}});
      list.push_back({"get_order_payments", {{"orderId", order}}});
    }
    for (const char* report : {"collections", "expense", "item_popularity", "logistics", "orders",
                               "profit_loss", "sales"}) {
      list.push_back({std::string("get_report_") + report, range});
    }
    for (const char* report : {"collections", "logistics", "orders", "sales"}) {
      list.push_back({std::string("get_report_") + report + "_page", with(range, page)});
    }
    return list;
  }

  // Restores a copy of the shop as it is now, changed by the statements of
  // `change`, as its owner restores a backup of it.
  Status restore_copy(const std::string& change = "") {
    ScopedInstallValues values{with_backup_key_values(test_install_values())};
    FakeMachineIdentity machine{test_machine()};
    backup::ScopedMachineIdentitySource use_machine{machine};
    const std::string copy = (dir_.path() / "copy.db").string();
    std::filesystem::remove(copy);
    sql("VACUUM INTO '" + copy + "'");
    if (!change.empty()) {
      auto conn = db::Connection::open(copy);
      EXPECT_TRUE(conn.ok());
      // As a file another build wrote: without the triggers that hold each
      // table's sum at a write (the restore makes its figures anew).
      const std::string without_sum_triggers =
          "SELECT group_concat('DROP TRIGGER ' || name, '; ') FROM sqlite_schema WHERE type = "
          "'trigger' AND name GLOB 'figures_magnitudes_*'";
      auto drops = db::query_text(*conn, without_sum_triggers);
      EXPECT_TRUE(drops.ok());
      if (drops.ok()) {
        EXPECT_EQ(sqlite3_exec(conn->handle(), drops->c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
      }
      char* error = nullptr;
      EXPECT_EQ(sqlite3_exec(conn->handle(), change.c_str(), nullptr, nullptr, &error), SQLITE_OK)
          << change << ": " << (error != nullptr ? error : "");
      sqlite3_free(error);
    }
    return backup::restore_from_file_path(path(), copy);
  }
};

}  // namespace qs::testing
