// Moving an order along its workflow, and cancelling it with a reason.
// Both read and check the order inside an IMMEDIATE transaction, so two
// terminals acting on one order at once cannot both win.
//
// Thread safety: uses only the connection passed in; writers rely on the caller's transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"

namespace qs::orders {

// One row of an order's status history.
struct StatusChange {
  int64_t order_id = 0;
  std::optional<std::string> previous_status;  // absent for a new order
  std::string new_status;
  int64_t changed_by = 0;
  std::optional<std::string> notes;
  std::string changed_at;  // RFC 3339
};

// Writes the history row. Returns the database's text on failure.
Status insert_status_change(db::Connection& conn, const StatusChange& change);

// True when an order in `from` may be set to `to`: the same word always;
// RECEIVED, PROCESSING and READY to one another or to COMPLETED or
// CANCELLED; nothing else (exact, case-sensitive words).
bool is_allowed_transition(std::string_view from, std::string_view to);

// Sets the status and writes a history row and an ORDER_STATUS_CHANGED
// audit row. Fails with "Query returned no rows" for an unknown order and
// "Query is not read-only" for a refused move, including a CASHIER
// (users::role_named) setting a paid order to CANCELLED.
Status update_order_status(db::Connection& conn, int64_t order_id, const std::string& new_status,
                           int64_t changed_by, const std::optional<std::string>& notes);

// Cancels with the reason, the user and the time, writing a history row and
// an ORDER_CANCELLED audit row. Fails with "Query returned no rows" for an
// unknown user or order, and "Query is not read-only" for a COMPLETED or
// CANCELLED order or a CASHIER on an order with money paid.
Status cancel_order(db::Connection& conn, int64_t order_id, int64_t user_id,
                    const std::string& reason);

}  // namespace qs::orders
