// The order list (one page under optional filters) and one order's details.
// Read-only; neither opens a transaction.
//
// Thread safety: uses only the connection passed in; writers rely on the caller's transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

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
constexpr auto describe_record(std::type_identity<OrderListRow>) {
  using R = OrderListRow;
  return record<R>("OrderListRow", field<&R::id>("id"), field<&R::order_number>("order_number"),
                   field<&R::customer_id>("customer_id"), field<&R::customer_name>("customer_name"),
                   field<&R::order_date>("order_date"),
                   field<&R::expected_delivery_date>("expected_delivery_date"),
                   field<&R::priority>("priority"), field<&R::status>("status"),
                   field<&R::payment_status>("payment_status"),
                   field<&R::grand_total_cents>("grand_total_cents"),
                   field<&R::amount_paid_cents>("amount_paid_cents"));
}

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
constexpr auto describe_record(std::type_identity<OrderItemRow>) {
  using R = OrderItemRow;
  return record<R>("OrderItemRow", field<&R::id>("id"), field<&R::item_id>("item_id"),
                   field<&R::item_name>("item_name"), field<&R::service_id>("service_id"),
                   field<&R::service_name>("service_name"), field<&R::quantity>("quantity"),
                   field<&R::unit_price_cents>("unit_price_cents"),
                   field<&R::line_total_cents>("line_total_cents"));
}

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
constexpr auto describe_record(std::type_identity<OrderPaymentEntry>) {
  using R = OrderPaymentEntry;
  return record<R>(
      "OrderPaymentEntry", field<&R::id>("id"), field<&R::payment_date>("payment_date"),
      field<&R::payment_timestamp>("payment_timestamp"), field<&R::amount_cents>("amount_cents"),
      field<&R::payment_method>("payment_method"), field<&R::reference_number>("reference_number"),
      field<&R::notes>("notes"), field<&R::recorded_by_name>("recorded_by_name"),
      field<&R::is_void>("is_void"), field<&R::void_reason>("void_reason"));
}

struct StatusHistoryEntry {
  int64_t id = 0;
  std::optional<std::string> previous_status;
  std::string new_status;
  std::optional<std::string> changed_by_name;
  std::optional<std::string> notes;
  std::string changed_at;
};
constexpr auto describe_record(std::type_identity<StatusHistoryEntry>) {
  using R = StatusHistoryEntry;
  return record<R>(
      "StatusHistoryEntry", field<&R::id>("id"), field<&R::previous_status>("previous_status"),
      field<&R::new_status>("new_status"), field<&R::changed_by_name>("changed_by_name"),
      field<&R::notes>("notes"), field<&R::changed_at>("changed_at"));
}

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
  // How priority_surcharge_pct reads ("PERCENT": basis points, "FIXED":
  // cents), so a screen can price edited lines as the item edit will;
  // "PERCENT" for orders made before the type was kept.
  std::string surcharge_type;
};
constexpr auto describe_record(std::type_identity<OrderDetail>) {
  using R = OrderDetail;
  return record<R>(
      "OrderDetail", field<&R::id>("id"), field<&R::order_number>("order_number"),
      field<&R::customer_id>("customer_id"), field<&R::customer_name>("customer_name"),
      field<&R::customer_code>("customer_code"), field<&R::customer_mobile>("customer_mobile"),
      field<&R::order_date>("order_date"),
      field<&R::expected_delivery_date>("expected_delivery_date"), field<&R::priority>("priority"),
      field<&R::pickup_required>("pickup_required"),
      field<&R::delivery_required>("delivery_required"), field<&R::order_notes>("order_notes"),
      field<&R::garment_instructions>("garment_instructions"),
      field<&R::subtotal_cents>("subtotal_cents"),
      field<&R::priority_surcharge_pct>("priority_surcharge_pct"),
      field<&R::priority_surcharge_amount_cents>("priority_surcharge_amount_cents"),
      field<&R::discount_type>("discount_type"), field<&R::discount_value>("discount_value"),
      field<&R::discount_amount_cents>("discount_amount_cents"),
      field<&R::tax_enabled>("tax_enabled"),
      field<&R::tax_rate_basis_points>("tax_rate_basis_points"),
      field<&R::tax_amount_cents>("tax_amount_cents"),
      field<&R::delivery_charge_cents>("delivery_charge_cents"),
      field<&R::grand_total_cents>("grand_total_cents"),
      field<&R::amount_paid_cents>("amount_paid_cents"),
      field<&R::payment_status>("payment_status"), field<&R::status>("status"),
      field<&R::is_editable>("is_editable"), field<&R::items>("items"),
      field<&R::payments>("payments"), field<&R::status_history>("status_history"),
      field<&R::surcharge_type>("surcharge_type"));
}

// Newest first. A limit of 0 gives nothing; a negative limit gives every
// row from the offset on. Returns the database's text on failure.
Result<std::vector<OrderListRow>> list_orders(db::Connection& conn, const OrderListFilter& filter,
                                              int64_t limit, int64_t offset);

// Fails with "Query returned no rows" for an unknown order (or one whose
// customer row is missing).
Result<OrderDetail> get_order_details(db::Connection& conn, int64_t order_id);

}  // namespace qs::orders
