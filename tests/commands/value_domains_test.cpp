// Every amount, date and timestamp a shop's commands enter lies within its
// domain: the commands refuse anything beyond it, naming the table, the
// column and the bound; the restore keeps what the start keeps, and every
// command that reads the shop answers with each of them at either end of
// its domain and beyond it.
#include <string>
#include <utility>
#include <vector>

#include "backup/rebuilt_database.h"
#include "commands/shop_rows_fixture.h"
#include "core/stored_values.h"
#include "db/column_domains.h"

namespace qs::testing {
namespace {

struct DomainColumn {
  const char* table;
  const char* column;
  const char* low;  // the smallest value its constraints and domain allow
};

// Every amount, rate and quantity column, and every date column.
constexpr DomainColumn kAmountColumns[] = {
    {"customer_account_transactions", "amount", "-1000000000000"},
    {"item_service_prices", "price", "0"},
    {"orders", "subtotal", "-1000000000000"},
    {"orders", "priority_surcharge_pct", "-1000000000000"},
    {"orders", "priority_surcharge_amount", "-1000000000000"},
    {"orders", "discount_value", "-1000000000000"},
    {"orders", "discount_amount", "-1000000000000"},
    {"orders", "tax_rate", "-1000000000000"},
    {"orders", "tax_amount", "-1000000000000"},
    {"orders", "delivery_charge", "-1000000000000"},
    {"orders", "grand_total", "-1000000000000"},
    {"orders", "amount_paid", "-1000000000000"},
    {"order_items", "quantity", "1"},
    {"order_items", "unit_price", "-1000000000000"},
    {"order_items", "line_total", "-1000000000000"},
    {"payments", "amount", "1"},
    {"expenses", "amount", "1"},
};
constexpr DomainColumn kDateColumns[] = {
    {"orders", "order_date", "1900-01-01"},
    {"orders", "expected_delivery_date", "1900-01-01"},
    {"payments", "payment_date", "1900-01-01"},
    {"expenses", "expense_date", "1900-01-01"},
    {"customer_account_transactions", "transaction_date", "1900-01-01"},
    {"pickup_delivery", "scheduled_date", "1900-01-01"},
};

// The ends of the timestamps' domain, each in one of the two forms the
// program writes: SQLite's datetime('now') and its clock's RFC 3339.
constexpr const char* kFirstTime = "1900-01-01 00:00:00";
constexpr const char* kLastTime = "9999-12-31T23:59:59.999999999+00:00";

class ValueDomainsTest : public ShopRowsTest {
 protected:
  // Every column the program stamps a row's time into, found by its name
  // (…_at, …_timestamp) in the schema rather than by the program's list.
  std::vector<Column> timestamp_columns() {
    return columns_where(
        "c.name LIKE '%\\_at' ESCAPE '\\' OR c.name LIKE '%\\_timestamp' ESCAPE '\\'");
  }

  // The ids of order 50's payments as `cmd` lists them.
  std::vector<int64_t> payment_ids(const std::string& cmd, const Json& args) {
    std::vector<int64_t> ids;
    for (const Json& row : call(cmd, args)) {
      if (row.at("order_id") == 50) ids.push_back(row.at("id"));
    }
    return ids;
  }

  // The readers that fail, with their answers.
  std::vector<std::string> failing_readers() {
    std::vector<std::string> failing;
    for (const auto& [cmd, args] : readers()) {
      const DoorAnswer answer = invoke(cmd, args);
      if (!answer.ok()) failing.push_back(cmd + " " + args.dump() + ": " + answer.body);
    }
    return failing;
  }
};

TEST_F(ValueDomainsTest, EveryReaderAnswersWithEachAmountDateAndTimeAtEitherEndOfItsDomain) {
  // Every account of a restored shop must be one someone can sign in with.
  sql("UPDATE users SET password_hash = (SELECT password_hash FROM users WHERE id = 1)");
  for (const bool high : {true, false}) {
    SCOPED_TRACE(high ? "highest" : "lowest");
    for (const DomainColumn& c : kAmountColumns) {
      sql(std::string("UPDATE ") + c.table + " SET " + c.column + " = " +
          (high ? "1000000000000" : c.low));
    }
    for (const DomainColumn& c : kDateColumns) {
      sql(std::string("UPDATE ") + c.table + " SET " + c.column + " = '" +
          (high ? "9999-12-31" : c.low) + "'");
    }
    for (const Column& c : timestamp_columns()) {
      sql("UPDATE " + c.table + " SET " + c.name + " = '" + (high ? kLastTime : kFirstTime) + "'");
    }
    EXPECT_EQ(failing_readers(), std::vector<std::string>{});
    const Status restored = restore_copy();
    ASSERT_TRUE(restored.ok()) << restored.error().text;
    EXPECT_EQ(failing_readers(), std::vector<std::string>{});
  }
}

// A value the start keeps (stored_value_mending.h) the restore keeps too,
// logged once, and every reader answers with it; a value whose table's sum
// would leave 64 bits is refused naming the table.
TEST_F(ValueDomainsTest, ARestoreKeepsEachAmountDateAndTimeBeyondItsDomainAndEveryReaderAnswers) {
  sql("UPDATE users SET password_hash = (SELECT password_hash FROM users WHERE id = 1)");
  const std::string shown =
      "SELECT (SELECT group_concat(grand_total) FROM orders) || (SELECT "
      "group_concat(payment_timestamp) FROM payments)";
  struct Case {
    std::string table;
    std::string column;
    std::string value;   // SQL
    const char* logged;  // the audit row's action; nullptr: refused
  };
  std::vector<Case> cases = {
      // An order with a payment, whose balance leaves 64 bits.
      {"orders", "grand_total", "-9223372036854775807", nullptr},
      {"orders", "amount_paid", "-9223372036854775808", nullptr},
  };
  // Each value on one of the two ways: in place, or rebuilt row by row.
  for (const DomainColumn& c : kAmountColumns) {
    cases.push_back({c.table, c.column, "9223372036854775807", nullptr});
    cases.push_back({c.table, c.column, "1000000000001", "VALUE_BEYOND_BOUND"});
  }
  for (const DomainColumn& c : kDateColumns) {
    for (const char* value : {"2026-13-01", "", "2026-01-01T25:61:61", "2026-02-30"}) {
      cases.push_back({c.table, c.column, std::string("'") + value + "'", "VALUE_NOT_READABLE"});
    }
  }
  // Each text that is no time at all, or no time of the stored years, on
  // one of a few timestamp columns (a NULL-able one among them). A time in
  // another form with one reading ("…Z", "+04:00") is stored in the stored
  // form instead (core/value_readings.h).
  const char* const not_times[] = {
      "",           "2026-13-01T25:61:61", "x",
      "t",          "2026-02-30 10:00:00", "2026-03-01T24:00:00+00:00",
      "2026-03-01", "1899-12-31 23:59:59", "9999-12-31T23:00:00-04:00"};
  const std::pair<std::string, std::string> stamped[] = {{"payments", "payment_timestamp"},
                                                         {"orders", "cancelled_at"},
                                                         {"users", "created_at"},
                                                         {"settings", "updated_at"},
                                                         {"order_status_history", "changed_at"}};
  for (size_t i = 0; i < std::size(not_times); ++i) {
    const auto& [table, column] = stamped[i % std::size(stamped)];
    cases.push_back({table, column, "'" + std::string(not_times[i]) + "'", "VALUE_NOT_READABLE"});
  }
  const std::string live = scalar(shown);
  const std::string pristine = (dir_.path() / "pristine.db").string();
  sql("VACUUM INTO '" + pristine + "'");
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const bool rebuilt = i % 2 == 1;
    SCOPED_TRACE(c.table + "." + c.column + " = " + c.value + (rebuilt ? " rebuilt" : ""));
    const Status restored = restore_copy("UPDATE " + c.table + " SET " + c.column + " = " +
                                         c.value + (rebuilt ? "; PRAGMA application_id = 7" : ""));
    if (c.logged == nullptr) {
      ASSERT_FALSE(restored.ok());
      const std::string refusal = std::string(backup::kRefusedRowPrefix) + "table \"" + c.table +
                                  "\": its amounts add up to ";
      EXPECT_TRUE(restored.error().text.starts_with(refusal)) << restored.error().text;
      EXPECT_EQ(scalar(shown), live);
      continue;
    }
    ASSERT_TRUE(restored.ok()) << restored.error().text;
    EXPECT_EQ(scalar("SELECT count(*) FROM " + c.table + " WHERE " + c.column + " IS " + c.value),
              scalar("SELECT count(*) FROM " + c.table));
    EXPECT_NE(scalar(std::string("SELECT count(*) FROM audit_logs WHERE action = '") + c.logged +
                     "' AND entity_type = '" + c.table + "' AND details LIKE '{\"column\":\"" +
                     c.column + "\",%'"),
              "0");
    EXPECT_EQ(failing_readers(), std::vector<std::string>{});
    // The shop as it was, for the next case.
    ScopedInstallValues values{with_backup_key_values(test_install_values())};
    FakeMachineIdentity machine{test_machine()};
    backup::ScopedMachineIdentitySource use_machine{machine};
    ASSERT_TRUE(backup::restore_from_file_path(path(), pristine).ok());
  }
  EXPECT_EQ(failing_readers(), std::vector<std::string>{});
}

// The restore holds every column named as a time (…_at, …_timestamp) to the
// domain of timestamps, as it holds the few of the table above.
TEST_F(ValueDomainsTest, EveryColumnNamedAsATimeIsHeldToTheDomainOfTimestamps) {
  for (const Column& c : timestamp_columns()) {
    EXPECT_EQ(db::column_domain(c.table, c.name), db::ColumnDomain::kTimestamp)
        << c.table << "." << c.name;
  }
}

// An order's payments run oldest first and the register newest first by
// their stamped times, in either genuine form of a restored shop: a
// fraction of a second orders them too.
TEST_F(ValueDomainsTest, ARestoredShopsPaymentsRunInTheOrderOfTheirTimes) {
  sql("UPDATE users SET password_hash = (SELECT password_hash FROM users WHERE id = 1)");
  const std::string first = scalar("SELECT min(id) FROM payments WHERE order_id = 50");
  const std::string second = scalar("SELECT max(id) FROM payments WHERE order_id = 50");
  const Status restored = restore_copy(
      "UPDATE payments SET payment_timestamp = CASE id WHEN " + first + " THEN '" + today() +
      "T10:00:00.000000001+00:00' ELSE '" + today() + "T10:00:00+00:00' END; UPDATE users SET " +
      "created_at = '" + today() + " 08:00:00', updated_at = created_at");
  ASSERT_TRUE(restored.ok()) << restored.error().text;
  const std::vector<int64_t> oldest_first = {std::stoll(second), std::stoll(first)};
  EXPECT_EQ(payment_ids("get_order_payments", {{"orderId", 50}}), oldest_first);
  const std::vector<int64_t> newest_first = {std::stoll(first), std::stoll(second)};
  EXPECT_EQ(payment_ids("list_payments", Json::object()), newest_first);
}

TEST_F(ValueDomainsTest, EntryCommandsRefuseAmountsAndDatesBeyondTheirDomains) {
  const std::string beyond = " is beyond the bound of -1000000000000 to 1000000000000";
  const std::string not_a_date = " is not a date from 1900-01-01 to 9999-12-31 written YYYY-MM-DD";
  auto refusal = [](const char* table, const char* column, const std::string& cause) {
    return std::string(kValueRefusedPrefix) + "table \"" + table + "\", column \"" + column +
           "\": " + cause;
  };
  auto order = [&](int64_t quantity, int64_t price) {
    return order_input(50, Json::array({line(quantity, price)}));
  };
  Json charged = order(1, 100);
  charged["delivery_charge_cents"] = 1000000000001;
  Json dated = order(1, 100);
  dated["expected_delivery_date"] = "2026-13-01";
  const Json expense = {
      {"expenseDate", today()}, {"categoryId", 500}, {"amount", 100}, {"createdBy", 1}};
  auto with = [](Json args, const char* key, const Json& value) {
    args[key] = value;
    return args;
  };
  const Json task = {{"order_id", 50},
                     {"customer_id", 50},
                     {"type", "PICKUP"},
                     {"scheduled_date", "2026-01-01T25:61:61"}};
  const struct {
    const char* cmd;
    Json args;
    std::string refused;
  } cases[] = {
      {"create_order",
       {{"input", order(1, 1000000000001)}},
       refusal("order_items", "unit_price", "1000000000001" + beyond)},
      {"create_order",
       {{"input", order(1000000000001, 1)}},
       refusal("order_items", "quantity", "1000000000001" + beyond)},
      {"create_order",
       {{"input", order(1000000, 10000000)}},
       refusal("order_items", "line_total", "10000000000000" + beyond)},
      {"create_order",
       {{"input", charged}},
       refusal("orders", "delivery_charge", "1000000000001" + beyond)},
      {"create_order",
       {{"input", dated}},
       refusal("orders", "expected_delivery_date", "\"2026-13-01\"" + not_a_date)},
      {"create_expense", with(expense, "amount", 1000000000001),
       refusal("expenses", "amount", "1000000000001" + beyond)},
      {"create_expense", with(expense, "expenseDate", "2026-02-30"),
       refusal("expenses", "expense_date", "\"2026-02-30\"" + not_a_date)},
      {"create_expense", with(expense, "expenseDate", ""),
       refusal("expenses", "expense_date", "\"\"" + not_a_date)},
      {"create_pickup_delivery",
       {{"input", task}},
       refusal("pickup_delivery", "scheduled_date", "\"2026-01-01T25:61:61\"" + not_a_date)},
      {"reschedule_pickup_delivery",
       {{"id", std::stoll(scalar("SELECT id FROM pickup_delivery LIMIT 1"))},
        {"scheduledDate", "2026-13-01"},
        {"userId", 1}},
       refusal("pickup_delivery", "scheduled_date", "\"2026-13-01\"" + not_a_date)},
      {"save_item_with_pricing",
       {{"itemCode", "BIG-1"},
        {"name", "Carpet"},
        {"prices", Json::array({{{"service_id", 500},
                                 {"service_name", "Null Steam"},
                                 {"price_cents", 1000000000001}}})}},
       refusal("item_service_prices", "price", "1000000000001" + beyond)},
      {"save_customer",
       {{"input",
         {{"name", "Rich"}, {"mobile", "0509999999"}, {"opening_balance_cents", 1000000000001}}}},
       refusal("customer_account_transactions", "amount", "1000000000001" + beyond)},
  };
  const std::string before = scalar(
      "SELECT (SELECT count(*) FROM orders) || (SELECT count(*) FROM expenses) || (SELECT "
      "count(*) FROM items) || (SELECT count(*) FROM customers) || (SELECT group_concat("
      "scheduled_date) FROM pickup_delivery)");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cmd) + " " + c.args.dump());
    EXPECT_EQ(refuse(c.cmd, c.args), c.refused);
  }
  EXPECT_EQ(scalar("SELECT (SELECT count(*) FROM orders) || (SELECT count(*) FROM expenses) || "
                   "(SELECT count(*) FROM items) || (SELECT count(*) FROM customers) || (SELECT "
                   "group_concat(scheduled_date) FROM pickup_delivery)"),
            before);
}

// The sweep of the read commands is the command table's: every read
// command is in it, and one added to the table without arguments in the
// sweep is named.
TEST_F(ValueDomainsTest, EveryReadCommandOfTheTableIsSwept) {
  std::vector<commands::CommandRow> rows(commands::all_commands().begin(),
                                         commands::all_commands().end());
  const auto list = sweep();
  EXPECT_EQ(left_out(rows, list), std::vector<std::string>{});
  rows.push_back(commands::CommandRow{
      .name = "get_report_new", .state_key = "dbState", .tx = commands::Tx::kRead});
  rows.push_back(commands::CommandRow{
      .name = "list_new_register", .state_key = "dbState", .whole_register = true});
  rows.push_back(commands::CommandRow{
      .name = "save_new_thing", .state_key = "dbState", .tx = commands::Tx::kWrite});
  EXPECT_EQ(left_out(rows, list),
            (std::vector<std::string>{"get_report_new", "list_new_register"}));
}

}  // namespace
}  // namespace qs::testing
