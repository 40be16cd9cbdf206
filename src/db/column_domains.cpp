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

// Every time the program stamps a row with: written by its clock
// (format_rfc3339_utc) or, in the first-run set-up, by SQLite's
// datetime('now'), and read in order (a payment's time sorts the register
// and an order's payments). The ones that may be NULL (cancelled_at,
// completed_at, voided_at) stand for "not yet" there.
constexpr std::array<Column, 32> kTimestampColumns = {{
    {"settings", "updated_at"},
    {"number_sequences", "updated_at"},
    {"users", "created_at"},
    {"users", "updated_at"},
    {"customers", "created_at"},
    {"customers", "updated_at"},
    {"customer_account_transactions", "created_at"},
    {"item_categories", "created_at"},
    {"item_categories", "updated_at"},
    {"items", "created_at"},
    {"items", "updated_at"},
    {"services", "created_at"},
    {"services", "updated_at"},
    {"item_service_prices", "created_at"},
    {"item_service_prices", "updated_at"},
    {"orders", "order_timestamp"},
    {"orders", "cancelled_at"},
    {"orders", "created_at"},
    {"orders", "updated_at"},
    {"order_items", "created_at"},
    {"order_status_history", "changed_at"},
    {"payments", "payment_timestamp"},
    {"payments", "voided_at"},
    {"payments", "created_at"},
    {"pickup_delivery", "completed_at"},
    {"pickup_delivery", "created_at"},
    {"pickup_delivery", "updated_at"},
    {"expenses", "voided_at"},
    {"expenses", "created_at"},
    {"expenses", "updated_at"},
    {"import_logs", "imported_at"},
    {"audit_logs", "created_at"},
}};

// The counter the order and customer numbers are drawn from.
constexpr Column kCounterColumn = {"number_sequences", "current_value"};

}  // namespace

ColumnDomain column_domain(std::string_view table, std::string_view column) {
  const Column wanted{table, column};
  for (const Column& c : kAmountColumns) {
    if (c == wanted) return ColumnDomain::kAmount;
  }
  for (const Column& c : kDateColumns) {
    if (c == wanted) return ColumnDomain::kDate;
  }
  for (const Column& c : kTimestampColumns) {
    if (c == wanted) return ColumnDomain::kTimestamp;
  }
  if (column == "id" || column.ends_with("_id") || wanted == kCounterColumn) {
    return ColumnDomain::kId;
  }
  return ColumnDomain::kNone;
}

std::string null_stands_for(std::string_view table, std::string_view column,
                            const std::optional<std::string>& declared_default) {
  if (!declared_default || *declared_default == "NULL") return "";
  if (table == "users" && column == "is_active") return "0";
  return *declared_default;
}

std::span<const Column> amount_columns() { return kAmountColumns; }

}  // namespace qs::db
