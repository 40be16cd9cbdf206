// The garment lines of an order: their checked totals and their rows.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"
#include "orders/order_inputs.h"

namespace qs::orders {

struct PricedLines {
  std::vector<int64_t> line_totals;  // quantity x unit price, one per line
  int64_t subtotal_cents = 0;
};

// An order's money never starts from a negative figure: such an order could
// never be paid and would never show as owed.
inline constexpr const char* kNegativeUnitPriceText = "Unit price cannot be negative";
inline constexpr const char* kNegativeDeliveryChargeText = "Delivery charge cannot be negative";
inline constexpr const char* kNegativeDiscountText = "Discount cannot be negative";

// Multiplies and sums the lines; refuses a negative unit price with
// kNegativeUnitPriceText, a quantity, unit price or line total beyond the
// bound of stored amounts with check_stored_amount's text
// (core/stored_values.h), and figures that leave 64 bits.
Result<PricedLines> price_lines(const std::vector<orders::OrderItemInput>& items);

// Inserts one order_items row per line, in the given order.
Status insert_order_lines(db::Connection& conn, int64_t order_id,
                          const std::vector<orders::OrderItemInput>& items,
                          const std::vector<int64_t>& line_totals, const std::string& created_at);

}  // namespace qs::orders
