// The order list (one page under optional filters) and one order's details.
// Read-only; neither opens a transaction.
//
// Thread safety: every command opens its own connection on `db_path`.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace qs::orders {

struct OrderListRow {
  int64_t id = 0;
  std::string order_number;
  int64_t customer_id = 0;
  std::string customer_name;
  std::string order_date;
  std::optional<std::string> expected_delivery_date;
  std::string priority;
  std::string status;
  std::string payment_status;
  int64_t grand_total_cents = 0;
  int64_t amount_paid_cents = 0;
};

struct OrderListFilter {
  std::optional<std::string> search;          // order number, customer name or mobile (LIKE)
  std::optional<std::string> status;          // "", "ALL": any; "ACTIVE": in work or not fully paid
  std::optional<std::string> payment_status;  // "", "ALL": any
  std::optional<std::string> expected_delivery_date;
  std::optional<std::string> from_date;  // inclusive order_date bounds
  std::optional<std::string> to_date;
};

struct OrderItemRow {
  int64_t id = 0;
  std::optional<int64_t> item_id;
  std::string item_name;
  std::optional<int64_t> service_id;
  std::string service_name;
  int64_t quantity = 0;
  int64_t unit_price_cents = 0;
  int64_t line_total_cents = 0;
};

struct OrderPaymentEntry {
  int64_t id = 0;
  std::string payment_date;
  std::string payment_timestamp;
  int64_t amount_cents = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> notes;
  std::optional<std::string> recorded_by_name;
  bool is_void = false;
  std::optional<std::string> void_reason;
};

struct StatusHistoryEntry {
  int64_t id = 0;
  std::optional<std::string> previous_status;
  std::string new_status;
  std::optional<std::string> changed_by_name;
  std::optional<std::string> notes;
  std::string changed_at;
};

struct OrderDetail {
  int64_t id = 0;
  std::string order_number;
  int64_t customer_id = 0;
  std::string customer_name;
  std::string customer_code;
  std::string customer_mobile;
  std::string order_date;
  std::optional<std::string> expected_delivery_date;
  std::string priority;
  bool pickup_required = false;
  bool delivery_required = false;
  std::optional<std::string> order_notes;
  std::optional<std::string> garment_instructions;
  int64_t subtotal_cents = 0;
  int64_t priority_surcharge_pct = 0;
  int64_t priority_surcharge_amount_cents = 0;
  std::string discount_type;  // "FIXED" when not stored
  int64_t discount_value = 0;
  int64_t discount_amount_cents = 0;
  bool tax_enabled = false;
  int64_t tax_rate_basis_points = 0;
  int64_t tax_amount_cents = 0;
  int64_t delivery_charge_cents = 0;
  int64_t grand_total_cents = 0;
  int64_t amount_paid_cents = 0;
  std::string payment_status;
  std::string status;
  // RECEIVED with no valid payment: a hint for screens only.
  bool is_editable = false;
  std::vector<OrderItemRow> items;
  std::vector<OrderPaymentEntry> payments;  // void ones included
  std::vector<StatusHistoryEntry> status_history;
};

void to_json(nlohmann::ordered_json& j, const OrderListRow& r);
void to_json(nlohmann::ordered_json& j, const OrderItemRow& r);
void to_json(nlohmann::ordered_json& j, const OrderPaymentEntry& r);
void to_json(nlohmann::ordered_json& j, const StatusHistoryEntry& r);
void to_json(nlohmann::ordered_json& j, const OrderDetail& d);

// Newest first. A limit of 0 gives nothing; a negative limit gives every
// row from the offset on. Returns the database's text on failure.
Result<std::vector<OrderListRow>> list_orders(const std::string& db_path,
                                              const OrderListFilter& filter, int64_t limit,
                                              int64_t offset);

// Fails with "Query returned no rows" for an unknown order (or one whose
// customer row is missing).
Result<OrderDetail> get_order_details(const std::string& db_path, int64_t order_id);

}  // namespace qs::orders
