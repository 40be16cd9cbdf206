// Replacing the garment lines of an existing order and recomputing its money
// with the rates, discount, delivery charge, tax switch and surcharge type
// that were in force when the order was made.
//
// Thread safety: uses only the connection passed in; writers rely on the caller's transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"
#include "orders/order_inputs.h"

namespace qs::orders {

inline constexpr const char* kCancelledOrderEditText = "Cannot edit items on a cancelled order.";

// Fails with "Query returned no rows" for an unknown order, with
// kCancelledOrderEditText for a cancelled one, with kNegativeUnitPriceText
// for a line priced below 0, with check_stored_amount's text
// (core/stored_values.h) for a quantity, price or figure beyond the bound of
// stored amounts, with the out-of-range text for figures that leave 64
// bits, and with the database's text (a quantity below
// 1, for one); on every failure the order keeps its lines and totals.
Status update_order_items(db::Connection& conn, int64_t order_id, int64_t user_id,
                          const std::vector<orders::OrderItemInput>& items);

}  // namespace qs::orders
