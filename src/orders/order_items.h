// Replacing the garment lines of an existing order and recomputing its money
// with the rates, discount, delivery charge, tax switch and surcharge type
// that were in force when the order was made.
//
// Thread safety: opens its own connection on `db_path`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/input_records.h"
#include "core/result.h"

namespace qs::orders {

inline constexpr const char* kCancelledOrderEditText = "Cannot edit items on a cancelled order.";

// The payment status that `amount_paid` gives against `grand_total`.
std::string payment_status_for(int64_t amount_paid, int64_t grand_total);

// Fails with "Query returned no rows" for an unknown order, with
// kCancelledOrderEditText for a cancelled one, with the out-of-range text for
// figures that leave 64 bits, and with the database's text (a quantity below
// 1, for one); on every failure the order keeps its lines and totals.
Status update_order_items(const std::string& db_path, int64_t order_id, int64_t user_id,
                          const std::vector<commands::OrderItemInput>& items);

}  // namespace qs::orders
