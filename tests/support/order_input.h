// create_order's input as a counter sends it, one shape for the tests and
// the benchmarks alike: a NORMAL order with no pickup, delivery, discount or
// delivery charge, made by user 1. A caller that needs more sets the field
// on the result. `Json` is nlohmann's json or ordered_json, as the caller
// sends its calls.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace qs::testing {

// One line: `quantity` of `item` washed at `unit_price_cents` each.
template <class Json = nlohmann::json>
Json order_line(int64_t quantity, int64_t unit_price_cents, const std::string& item = "Shirt") {
  return Json{{"item_name", item},
              {"service_name", "Wash"},
              {"quantity", quantity},
              {"unit_price_cents", unit_price_cents}};
}

// The order of `items` (an array of order_line) for `customer` on `date`.
template <class Json>
Json order_input(int64_t customer, Json items, const std::string& date) {
  return Json{{"customer_id", customer},    {"order_date", date},         {"priority", "NORMAL"},
              {"pickup_required", false},   {"delivery_required", false}, {"discount_value", 0},
              {"delivery_charge_cents", 0}, {"items", std::move(items)},  {"created_by", 1}};
}

// One shirt washed at `price` cents for customer 1.
inline nlohmann::json one_shirt_order(int64_t price, const std::string& date = "2026-03-01") {
  return order_input(1, nlohmann::json::array({order_line(1, price)}), date);
}

}  // namespace qs::testing
