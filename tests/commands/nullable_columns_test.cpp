// Every column the schema lets be NULL, set to NULL in every row, leaves
// every command that reads the shop answering: a row another program wrote,
// or an older build left, never takes a screen down.
#include <filesystem>
#include <string>
#include <vector>

#include "backup/machine_identity.h"
#include "backup/restore.h"
#include "orders/orders_fixture.h"
#include "support/fake_machine_identity.h"

namespace qs::testing {
namespace {

struct Column {
  std::string table;
  std::string name;
  std::string default_value;  // as declared, SQL; empty when none
};

class NullableColumnsTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    const std::string day = "'" + today() + "'";
    // One row or two in every table, each column the schema lets be NULL
    // holding a value, so that setting it to NULL changes what is read.
    sql("INSERT INTO users (id, name, mobile, email, username, password_hash, role, is_active, "
        "is_system, created_at, updated_at) VALUES (50, 'Dan', '0500', 'd@x', 'dan', 'x', "
        "'DRIVER', 1, 0, 't', 't')");
    sql("INSERT INTO customers (id, customer_code, name, mobile, alternate_mobile, email, "
        "address, area, building, flat_villa, customer_type, notes, is_system, is_active, "
        "created_at, updated_at) VALUES (50, 'CUST-000050', 'Ann', '0501', '0502', 'a@x', "
        "'Street 1', 'Marina', 'Tower', 'Flat 2', 'Regular', 'likes starch', 0, 1, 't', 't')");
    sql("INSERT INTO customer_account_transactions (customer_id, transaction_type, amount, "
        "reference, notes, transaction_date, created_by, created_at) VALUES (50, "
        "'OPENING_BALANCE', 2500, 'Opening Balance', 'CSV Import', " +
        day + ", 1, 't')");
    sql("INSERT INTO item_categories (id, name, description, display_order, is_active, "
        "created_at, updated_at) VALUES (500, 'Null Suits', 'formal', 1, 1, 't', 't')");
    sql("INSERT INTO services (id, name, description, display_order, is_active, created_at, "
        "updated_at) VALUES (500, 'Null Steam', 'hot', 1, 1, 't', 't')");
    sql("INSERT INTO items (id, item_code, name, category_id, image_path, description, "
        "display_order, is_active, created_at, updated_at) VALUES (500, 'NUL-1', 'Suit', 500, "
        "'suit.webp', 'two piece', 1, 1, 't', 't')");
    sql("INSERT INTO item_service_prices (item_id, service_id, price, is_active, created_at, "
        "updated_at) VALUES (500, 500, 1500, 1, 't', 't')");
    sql("INSERT INTO time_slots (id, slot_name, start_time, end_time, display_order, is_active) "
        "VALUES (500, 'Noon', '12:00', '13:00', 9, 1)");
    for (const char* order : {"50, 'ORD-000050', 'RECEIVED', NULL, NULL, NULL",
                              "51, 'ORD-000051', 'CANCELLED', 'lost', 1, 't'"}) {
      sql("INSERT INTO orders (id, order_number, status, cancelled_reason, cancelled_by, "
          "cancelled_at, customer_id, order_date, order_timestamp, expected_delivery_date, "
          "priority, pickup_required, delivery_required, order_notes, garment_instructions, "
          "subtotal, priority_surcharge_pct, priority_surcharge_amount, discount_type, "
          "discount_value, discount_amount, tax_enabled, tax_rate, tax_amount, delivery_charge, "
          "grand_total, amount_paid, payment_status, created_by, created_at, updated_at, "
          "surcharge_type) VALUES (" +
          std::string(order) + ", 50, " + day + ", '" + today() + "T09:00:00Z', " + day +
          ", 'EXPRESS', 1, 1, 'ring first', 'no bleach', 3000, 2500, 750, 'PERCENT', 1000, 375, "
          "1, 500, 169, 100, 3544, 1000, 'PARTIAL', 1, 't', 't', 'PERCENT')");
    }
    sql("INSERT INTO order_items (order_id, item_id, item_name, service_id, service_name, "
        "quantity, unit_price, line_total, created_at) VALUES (50, 500, 'Suit', 500, 'Steam', 2, "
        "1500, 3000, 't'), (51, 500, 'Suit', 500, 'Steam', 2, 1500, 3000, 't')");
    sql("INSERT INTO order_status_history (order_id, previous_status, new_status, changed_by, "
        "notes, changed_at) VALUES (50, 'RECEIVED', 'RECEIVED', 1, 'checked', 't')");
    for (const char* voided : {"0, NULL, NULL, NULL", "1, 1, 't', 'typo'"}) {
      sql("INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, amount, "
          "payment_method, reference_number, notes, recorded_by, is_void, voided_by, voided_at, "
          "void_reason, created_at) VALUES (50, 50, " +
          day + ", '" + today() + "T09:00:00Z', 1000, 'CASH', 'R-1', 'till 2', 1, " + voided +
          ", 't')");
    }
    sql("INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, time_slot_id, "
        "address, assigned_to, status, notes, completed_at, signature_path, coordinates, "
        "created_at, updated_at) VALUES (50, 50, 'DELIVERY', " +
        day +
        ", 500, 'Street 1', 50, 'ASSIGNED', 'gate 3', 't', 'sig.png', '25.1,55.2', 't', 't')");
    sql("INSERT INTO expense_categories (id, name, is_active) VALUES (500, 'Null Sundries', 1)");
    for (const char* voided : {"0, NULL, NULL, NULL", "1, 1, 't', 'typo'"}) {
      sql("INSERT INTO expenses (expense_date, category_id, description, amount, payment_method, "
          "reference, notes, is_void, voided_by, voided_at, void_reason, created_by, created_at, "
          "updated_at) VALUES (" +
          day + ", 500, 'March', 9000, 'CASH', 'E-1', 'landlord', " + voided + ", 1, 't', 't')");
    }
    sql("INSERT INTO import_logs (import_type, filename, total_rows, success_count, skip_count, "
        "error_count, error_details, imported_by, imported_at) VALUES ('PRICING', 'a.csv', 1, 1, "
        "0, 0, '', 1, 't')");
    sql("INSERT INTO audit_logs (action, entity_type, entity_id, user_id, details, created_at) "
        "VALUES ('UPDATE', 'order', 50, 1, '{}', 't')");
  }

  // Every column of the program's tables that the schema lets be NULL.
  std::vector<Column> nullable_columns() {
    auto conn = open();
    auto stmt = db::Statement::prepare(
        conn,
        "SELECT m.name, c.name, coalesce(c.dflt_value, '') FROM sqlite_schema AS m, "
        "pragma_table_info(m.name) AS c WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' AND "
        "c.\"notnull\" = 0 AND NOT (c.pk = 1 AND c.type = 'INTEGER') ORDER BY m.name, c.cid");
    EXPECT_TRUE(stmt.ok());
    std::vector<Column> columns;
    while (stmt.ok() && stmt->step().value()) {
      columns.push_back(
          {stmt->get_text(0).value(), stmt->get_text(1).value(), stmt->get_text(2).value()});
    }
    return columns;
  }

  // The commands that read the shop, with arguments that reach the rows
  // above.
  std::vector<std::pair<std::string, Json>> readers() const {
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
};

TEST_F(NullableColumnsTest, EveryReaderAnswersWithEachNullableColumnNull) {
  const std::vector<Column> columns = nullable_columns();
  ASSERT_GT(columns.size(), 50u);
  const auto commands = readers();
  for (const auto& [cmd, args] : commands) {
    const DoorAnswer before = invoke(cmd, args);
    ASSERT_TRUE(before.ok()) << cmd << ": " << before.body;
  }
  for (const Column& column : columns) {
    SCOPED_TRACE(column.table + "." + column.name);
    const std::string where = column.name + " IS NOT NULL";
    EXPECT_NE(scalar("SELECT COUNT(*) FROM " + column.table + " WHERE " + where), "0")
        << "the fixture leaves it NULL everywhere";
    sql("CREATE TABLE kept AS SELECT rowid AS r, " + column.name + " AS v FROM " + column.table);
    sql("UPDATE " + column.table + " SET " + column.name + " = NULL");
    for (const auto& [cmd, args] : commands) {
      const DoorAnswer answer = invoke(cmd, args);
      EXPECT_TRUE(answer.ok()) << cmd << ": " << answer.body;
    }
    sql("UPDATE " + column.table + " SET " + column.name +
        " = (SELECT v FROM kept WHERE r = " + column.table + ".rowid)");
    sql("DROP TABLE kept");
  }
}

// A restored shop holding NULL in a column with a declared default answers
// every reader as the same shop holding that default: the restore stores
// the default, so that SQL filters and sums (`is_void = 0`, `grand_total -
// amount_paid`) count the row as the readers show it.
TEST_F(NullableColumnsTest, ARestoreStoresTheDefaultOfEachNullColumn) {
  ScopedInstallValues values{with_backup_key_values(test_install_values())};
  FakeMachineIdentity machine{test_machine()};
  backup::ScopedMachineIdentitySource use_machine{machine};
  // Every account of a restored shop must be one someone can sign in with.
  sql("UPDATE users SET password_hash = (SELECT password_hash FROM users WHERE id = 1)");
  const auto commands = readers();
  // What every reader answers once the shop, as it is now, is restored.
  auto restored_answers = [&] {
    const std::string copy = (dir_.path() / "copy.db").string();
    std::filesystem::remove(copy);
    sql("VACUUM INTO '" + copy + "'");
    const Status restored = backup::restore_from_file_path(path(), copy);
    EXPECT_TRUE(restored.ok()) << restored.error().text;
    std::vector<std::string> answers;
    for (const auto& [cmd, args] : commands) {
      answers.push_back(cmd + " " + args.dump() + ": " + invoke(cmd, args).body);
    }
    return answers;
  };
  std::vector<Column> defaulted;
  for (const Column& column : nullable_columns()) {
    if (column.default_value.empty() || column.default_value == "NULL") continue;
    defaulted.push_back(column);
    sql("UPDATE " + column.table + " SET " + column.name + " = " + column.default_value);
  }
  const std::vector<std::string> with_defaults = restored_answers();
  for (const Column& column : defaulted) {
    SCOPED_TRACE(column.table + "." + column.name);
    sql("UPDATE " + column.table + " SET " + column.name + " = NULL");
    EXPECT_EQ(restored_answers(), with_defaults);
    EXPECT_EQ(scalar("SELECT count(*) FROM " + column.table + " WHERE " + column.name + " IS NULL"),
              "0");
  }
  EXPECT_GE(defaulted.size(), 30u);
}

// The commands that change a row read its nullable columns the same way: a
// NULL flag or amount is the column's default, never "not found".
TEST_F(NullableColumnsTest, WritersReadANullAsTheColumnsDefault) {
  const std::string payment = scalar("SELECT id FROM payments WHERE is_void = 0");
  const std::string expense = scalar("SELECT id FROM expenses WHERE is_void = 0");
  const struct {
    std::string null_sql;
    const char* cmd;
    Json args;
  } cases[] = {
      {"UPDATE orders SET amount_paid = NULL WHERE id = 50",
       "record_payment",
       {{"input",
         {{"order_id", 50},
          {"amount_cents", 100},
          {"payment_method", "CASH"},
          {"recorded_by", 1}}}}},
      {"UPDATE payments SET is_void = NULL WHERE id = " + payment,
       "void_payment",
       {{"paymentId", std::stoll(payment)}, {"voidedBy", 1}, {"voidReason", "typo"}}},
      {"UPDATE expenses SET is_void = NULL WHERE id = " + expense,
       "void_expense",
       {{"id", std::stoll(expense)}, {"voidedBy", 1}, {"voidReason", "typo"}}},
      {"UPDATE orders SET status = NULL WHERE id = 50",
       "update_order_status",
       {{"orderId", 50}, {"newStatus", "PROCESSING"}, {"userId", 1}}},
      {"UPDATE users SET is_system = NULL, is_active = NULL WHERE id = 50",
       "update_user",
       {{"id", 50}, {"name", "Dan"}, {"role", "DRIVER"}, {"isActive", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.null_sql);
    sql(c.null_sql);
    const DoorAnswer answer = invoke(c.cmd, c.args);
    EXPECT_TRUE(answer.ok()) << c.cmd << ": " << answer.body;
  }
  EXPECT_EQ(scalar("SELECT amount_paid FROM orders WHERE id = 50"), "100");
  EXPECT_EQ(scalar("SELECT status FROM orders WHERE id = 50"), "PROCESSING");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM payments WHERE is_void = 0"), "1");
}

// A user whose flags are NULL stays in the list, where an administrator can
// set them again.
TEST_F(NullableColumnsTest, AUserWithNullFlagsIsListed) {
  sql("UPDATE users SET is_active = NULL, is_system = NULL WHERE id = 50");
  bool listed = false;
  for (const Json& user : call("list_users")) {
    if (user["username"] == "dan") {
      listed = true;
      EXPECT_EQ(user["is_active"], true);
      EXPECT_EQ(user["is_system"], false);
    }
  }
  EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace qs::testing
