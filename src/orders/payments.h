// The money ledger of the orders: recording and voiding payments with the
// order's amount_paid and payment_status kept in step, and the payment lists.
//
// Thread safety: every command opens its own connection on `db_path`.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "commands/input_records.h"
#include "core/result.h"

namespace qs::orders {

struct PaymentRow {
  int64_t id = 0;
  int64_t order_id = 0;
  int64_t customer_id = 0;
  std::string payment_date;
  std::string payment_timestamp;
  int64_t amount_cents = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> notes;
  std::string recorded_by_name;  // "Unknown" when the user is gone
  bool is_void = false;
  std::string voided_by_name;  // "" when not void or the user is gone
  std::optional<std::string> voided_at;
  std::optional<std::string> void_reason;
};

struct PaymentListRow {
  int64_t id = 0;
  int64_t order_id = 0;
  std::string order_number;
  std::string customer_name;
  std::string payment_date;
  std::string payment_timestamp;
  int64_t amount_cents = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> notes;
  std::string recorded_by_name;
  bool is_void = false;
  std::string voided_by_name;
  std::optional<std::string> voided_at;
  std::optional<std::string> void_reason;
};

struct PaymentListFilter {
  std::optional<std::string> search;          // order number, customer name or reference (LIKE)
  std::optional<std::string> payment_method;  // "", "ALL": any
  std::optional<std::string> start_date;      // inclusive payment_date bounds
  std::optional<std::string> end_date;
};

void to_json(nlohmann::ordered_json& j, const PaymentRow& r);
void to_json(nlohmann::ordered_json& j, const PaymentListRow& r);

// Records a payment against an order, advancing amount_paid, in one
// transaction with its audit row. Refusals, in order: "Payment amount must be
// greater than zero", "Order not found", "Cannot record payment for a
// cancelled order", "Payment amount exceeds outstanding balance. Outstanding:
// {o}, entered: {a}"; otherwise the database's text, with nothing written.
Status record_payment(const std::string& db_path, const commands::RecordPaymentInput& input);

// Voids a payment (administrators only) and rebuilds the order's paid sum
// from its valid payments. Refusals, in order: "Void reason is required",
// "User not found", "Access Denied: Only Administrators are allowed to void
// payments", "Payment record not found", "Payment is already voided".
Status void_payment(const std::string& db_path, int64_t payment_id, int64_t voided_by,
                    const std::string& reason);

// The order's payments, void ones included, oldest first; an unknown order
// gives an empty list.
Result<std::vector<PaymentRow>> get_order_payments(const std::string& db_path, int64_t order_id);

// Every payment under the filter, void ones included, newest first.
Result<std::vector<PaymentListRow>> list_payments(const std::string& db_path,
                                                  const PaymentListFilter& filter);

}  // namespace qs::orders
