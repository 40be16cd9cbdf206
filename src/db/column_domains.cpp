#include "db/column_domains.h"

#include <array>
#include <utility>

namespace qs::db {
namespace {

using Column = std::pair<std::string_view, std::string_view>;

// Every amount, rate and quantity the program sums, subtracts or multiplies.
constexpr std::array<Column, 17> kAmountColumns = {{
    {"customer_account_transactions", "amount"},
    {"item_service_prices", "price"},
    {"orders", "subtotal"},
    {"orders", "priority_surcharge_pct"},
    {"orders", "priority_surcharge_amount"},
    {"orders", "discount_value"},
    {"orders", "discount_amount"},
    {"orders", "tax_rate"},
    {"orders", "tax_amount"},
    {"orders", "delivery_charge"},
    {"orders", "grand_total"},
    {"orders", "amount_paid"},
    {"order_items", "quantity"},
    {"order_items", "unit_price"},
    {"order_items", "line_total"},
    {"payments", "amount"},
    {"expenses", "amount"},
}};

// Every calendar date the program compares, groups by or reads with SQL's
// date functions.
constexpr std::array<Column, 6> kDateColumns = {{
    {"orders", "order_date"},
    {"orders", "expected_delivery_date"},
    {"payments", "payment_date"},
    {"expenses", "expense_date"},
    {"customer_account_transactions", "transaction_date"},
    {"pickup_delivery", "scheduled_date"},
}};

}  // namespace

ColumnDomain column_domain(std::string_view table, std::string_view column) {
  const Column wanted{table, column};
  for (const Column& c : kAmountColumns) {
    if (c == wanted) return ColumnDomain::kAmount;
  }
  for (const Column& c : kDateColumns) {
    if (c == wanted) return ColumnDomain::kDate;
  }
  return ColumnDomain::kNone;
}

}  // namespace qs::db
