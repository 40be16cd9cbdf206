// A shop in which every whole list (the registers and reports whose rows the
// server writes as they are read, CommandRow::whole_register) answers two
// megabytes or more, for tests of those answers; and the calls that ask for
// each list whole, taken from the command table so that a list added later
// is tested too.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/command_table.h"

namespace qs::testing {

// The customer whose statement is long: 6,000 payments on its order.
inline constexpr int64_t kStatementCustomer = 1001;

// The statements that seed the shop, in order: 6,000 customers with names
// of 320 characters, each with an unpaid order and a task, and 6,000
// payments and 6,000 expenses with texts of 300 characters.
inline std::vector<std::string> whole_lists_shop_sql() {
  const auto numbers = [](int n) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(n) + ") ";
  };
  return {
      numbers(6000) +
          "INSERT INTO customers (id, customer_code, name, mobile, created_at, updated_at) "
          "SELECT 1000 + i, 'BIG-' || i, printf('%.320c', 'n') || i, '05' || i, 't', 't' FROM n",
      "INSERT INTO orders (id, order_number, customer_id, order_date, order_timestamp, subtotal, "
      "grand_total, amount_paid, payment_status, status, created_by, created_at, updated_at) "
      "SELECT id, 'BIG-' || id, id, date('2025-01-01', '+' || (id % 300) || ' days'), 't', 100, "
      "100, 0, 'UNPAID', 'RECEIVED', 1, 't', 't' FROM customers WHERE id > 1000",
      "INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, address, "
      "created_at, updated_at) SELECT id, customer_id, CASE WHEN id % 2 = 0 THEN 'PICKUP' ELSE "
      "'DELIVERY' END, order_date, printf('%.300c', 'a'), 't', 't' FROM orders WHERE id > 1000",
      numbers(6000) +
          "INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, amount, "
          "payment_method, reference_number, recorded_by, created_at) SELECT 1001, 1001, "
          "date('2025-01-01', '+' || (i % 300) || ' days'), 't' || i, i, 'CASH', "
          "printf('%.300c', 'r'), 1, 't' FROM n",
      "INSERT INTO expense_categories (name) VALUES ('Sundries of the whole lists')",
      numbers(6000) +
          "INSERT INTO expenses (expense_date, category_id, description, amount, created_by, "
          "created_at, updated_at) SELECT date('2025-01-01', '+' || (i % 300) || ' days'), "
          "(SELECT id FROM expense_categories WHERE name = 'Sundries of the whole lists'), "
          "printf('%.300c', 'e'), i, 1, 't', 't' FROM n",
  };
}

// Statements that change a text of every row of every whole list, each
// time they run.
inline std::vector<std::string> whole_lists_change_sql() {
  return {"UPDATE customers SET name = name || '+' WHERE id > 1000",
          "UPDATE payments SET reference_number = reference_number || '+'",
          "UPDATE expenses SET description = description || '+'"};
}

struct WholeListCall {
  std::string cmd;
  std::string body;  // the invoke request's body
};

// Every whole list served on the network, each asked for all its rows (a
// report's CSV export, for the expense report's).
inline std::vector<WholeListCall> whole_list_calls() {
  std::vector<WholeListCall> calls;
  for (const commands::CommandRow& row : commands::all_commands()) {
    if (!row.whole_register || !row.served) continue;
    nlohmann::json args = nlohmann::json::object();
    if (row.name == "get_report_customer_statement") args = {{"customer_id", kStatementCustomer}};
    if (row.name == "export_report_csv_text") args = {{"report", "expense"}};
    calls.push_back(
        {std::string(row.name), nlohmann::json{{"cmd", row.name}, {"args", args}}.dump()});
  }
  return calls;
}

}  // namespace qs::testing
