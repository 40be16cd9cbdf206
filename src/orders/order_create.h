// Opening a sale: the point-of-sale start data and the creation of an order
// with its lines, history, first payment, tasks and audit row.
//
// Thread safety: uses only the connection passed in; writers rely on the caller's transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalog_queries.h"
#include "core/record.h"
#include "core/result.h"
#include "customers/customer.h"
#include "db/database.h"
#include "orders/order_inputs.h"
#include "orders/time_slots.h"

namespace qs::orders {

// Refusal text of an empty order and of a first payment outside 1..grand
// total: the database layer's invalid-query text, which callers rely on.
inline constexpr const char* kRefusedText = "Query is not read-only";

struct OrderCreated {
  int64_t order_id = 0;
  std::string order_number;
  int64_t grand_total_cents = 0;
  std::string payment_status;
  bool preview_matched = true;
  std::optional<int64_t> client_preview_cents;
};
constexpr auto describe_record(std::type_identity<OrderCreated>) {
  using R = OrderCreated;
  return record<R>(
      "OrderCreated", field<&R::order_id>("order_id"), field<&R::order_number>("order_number"),
      field<&R::grand_total_cents>("grand_total_cents"),
      field<&R::payment_status>("payment_status"), field<&R::preview_matched>("preview_matched"),
      field<&R::client_preview_cents>("client_preview_cents"));
}

struct PosSettings {
  bool tax_enabled = true;
  int64_t tax_rate_basis_points = 0;
  std::string surcharge_type;
  int64_t express_surcharge_basis_points = 0;
  int64_t urgent_surcharge_basis_points = 0;
  int64_t default_delivery_charge_cents = 0;
  std::string currency_symbol;
};
constexpr auto describe_record(std::type_identity<PosSettings>) {
  using R = PosSettings;
  return record<R>("PosSettings", field<&R::tax_enabled>("tax_enabled"),
                   field<&R::tax_rate_basis_points>("tax_rate_basis_points"),
                   field<&R::surcharge_type>("surcharge_type"),
                   field<&R::express_surcharge_basis_points>("express_surcharge_basis_points"),
                   field<&R::urgent_surcharge_basis_points>("urgent_surcharge_basis_points"),
                   field<&R::default_delivery_charge_cents>("default_delivery_charge_cents"),
                   field<&R::currency_symbol>("currency_symbol"));
}

struct PosInitData {
  std::vector<catalogue::CatalogItem> items;
  std::vector<customers::Customer> customers;
  std::vector<TimeSlot> time_slots;
  PosSettings settings;
  int64_t walkin_customer_id = 1;
};
constexpr auto describe_record(std::type_identity<PosInitData>) {
  using R = PosInitData;
  return record<R>("PosInitData", field<&R::items>("items"), field<&R::customers>("customers"),
                   field<&R::time_slots>("time_slots"), field<&R::settings>("settings"),
                   field<&R::walkin_customer_id>("walkin_customer_id"));
}

// The catalogue, up to 200 active customers by name, the active time slots,
// the pricing settings and the walk-in customer's id (1 when none is found).
Result<PosInitData> get_pos_init_data(db::Connection& conn);

// Writes a new order under the next "ORD-" number, inside the caller's
// transaction. Refuses, before anything is written: an empty line list and a
// first payment below 1 or above the grand total with kRefusedText; a
// negative unit price, delivery charge or discount value with the texts of
// orders/order_lines.h; figures that leave 64 bits with the out-of-range
// text; an expected date, an amount, rate or quantity beyond its domain with
// check_stored_date's or check_stored_amount's text (core/stored_values.h,
// check_stored_figures). A later failure returns the database's text; the caller's rollback
// takes everything back, the number included.
Result<OrderCreated> create_order(db::Connection& conn, const orders::CreateOrderInput& input,
                                  std::optional<int64_t> client_preview_cents);

// `given` unchanged when present, else `order_date` ("%Y-%m-%d", today when
// it does not parse) plus two days.
std::string default_delivery_date(const std::optional<std::string>& given,
                                  const std::string& order_date);

}  // namespace qs::orders
