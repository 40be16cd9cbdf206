// The rules every command that moves money on an order shares: the payment
// status that follows from what is paid against the total, and the one way a
// payment row is written.
//
// Thread safety: uses only the connection passed in, inside the caller's
// transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"

namespace qs::orders {

// The status that order creation and the payment ledger give: "UNPAID"
// while nothing is paid, "PARTIALLY_PAID" while less than the total is paid,
// else "PAID". An order whose total is 0 and that has no payment is
// "UNPAID", as a new order starts.
std::string_view payment_status_of(int64_t paid_cents, int64_t grand_total_cents);

// The status that an item edit gives: "PAID" as soon as what is paid covers
// the new total, so an edit that brings the total to 0 settles an order with
// nothing paid; otherwise as payment_status_of.
std::string_view payment_status_after_item_edit(int64_t paid_cents, int64_t grand_total_cents);

struct NewPayment {
  int64_t order_id = 0;
  int64_t customer_id = 0;
  std::string payment_date;       // local date, "%Y-%m-%d"
  std::string payment_timestamp;  // RFC 3339
  int64_t amount_cents = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> notes;
  int64_t recorded_by = 0;
  std::string created_at;
};

// Inserts the payment row and returns its id; the order's paid sum and
// status are the caller's to set with set_order_paid. Returns the database's
// text on failure.
Result<int64_t> insert_payment(db::Connection& conn, const NewPayment& payment);

// Stores the order's paid sum and the status that follows from it.
Status set_order_paid(db::Connection& conn, int64_t order_id, int64_t paid_cents,
                      int64_t grand_total_cents, const std::string& updated_at);

}  // namespace qs::orders
