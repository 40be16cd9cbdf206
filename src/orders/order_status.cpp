/*
 * Changes an order's status, either to a named status or to CANCELLED with a reason. Both paths
 * read the stored status and paid sum and make their refusals before the first write. They then
 * update the order, add its history row and add an audit row, all with one timestamp. A failed
 * write returns at once and leaves the earlier ones in place, so undoing them falls to the
 * caller's transaction.
 */
#include "orders/order_status.h"

#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "core/roles.h"
#include "db/audit_log.h"
#include "db/database.h"
#include "db/rows.h"
#include "orders/order_create.h"
#include "users/accounts.h"

namespace qs::orders {
namespace {

// The statuses an order can still leave through is_allowed_transition; any other word, known or
// not, counts as closed there.
bool is_open_status(std::string_view s) {
  return s == "RECEIVED" || s == "PROCESSING" || s == "READY";
}

struct OrderState {
  std::string status;
  int64_t amount_paid = 0;
};
// Keeps the column order of the SELECT in read_order_state, whose columns carry no aliases; change
// the two together.
constexpr auto describe_record(std::type_identity<OrderState>) {
  using R = OrderState;
  return record<R>("OrderState", field<&R::status>("status"),
                   field<&R::amount_paid>("amount_paid"));
}

Result<OrderState> read_order_state(const db::Connection& conn, int64_t order_id) {
  // A NULL status reads as RECEIVED, so such an order is open and its history row names RECEIVED
  // as the previous status.
  return db::query_row<OrderState>(
      conn, "SELECT IFNULL(status, 'RECEIVED'), IFNULL(amount_paid, 0) FROM orders WHERE id = ?",
      order_id);
}

}  // namespace

Status insert_status_change(db::Connection& conn, const StatusChange& c) {
  QS_TRY(db::execute(conn,
                     "INSERT INTO order_status_history (order_id, previous_status, new_status, "
                     "changed_by, notes, changed_at) VALUES (?, ?, ?, ?, ?, ?)",
                     c.order_id, c.previous_status, c.new_status, c.changed_by, c.notes,
                     c.changed_at));
  return Status::Ok();
}

bool is_allowed_transition(std::string_view from, std::string_view to) {
  // COMPLETED to COMPLETED passes here, while COMPLETED to READY fails below. In
  // update_order_status a move to the same word still writes its rows.
  if (from == to) return true;
  return is_open_status(from) && (is_open_status(to) || to == "COMPLETED" || to == "CANCELLED");
}

Status update_order_status(db::Connection& conn, int64_t order_id, const std::string& new_status,
                           int64_t changed_by, const std::optional<std::string>& notes) {
  QS_ASSIGN_OR_RETURN(const OrderState state, read_order_state(conn, order_id));
  if (!is_allowed_transition(state.status, new_status)) return Error{kRefusedText};
  // The cashier rule of cancel_order (an account of no role has no more
  // rights than a cashier) holds on this road to CANCELLED too. An
  // unknown user is left to the history row's foreign key.
  if (new_status == "CANCELLED" && state.status != "CANCELLED" && state.amount_paid > 0) {
    auto role = users::role_of(conn, changed_by);
    if (role.ok() && !users::may_cancel_paid_order(*role)) return Error{kRefusedText};
  }

  const std::string now = format_rfc3339_utc(now_utc());
  QS_TRY(db::execute(conn, "UPDATE orders SET status = ?, updated_at = ? WHERE id = ?", new_status,
                     now, order_id));
  // The state was read before the UPDATE, so it still holds the old status.
  QS_TRY(insert_status_change(conn, {order_id, state.status, new_status, changed_by, notes, now}));
  const nlohmann::ordered_json details{{"previous_status", state.status},
                                       {"new_status", new_status}};
  QS_TRY(
      write_audit_row(conn, "ORDER_STATUS_CHANGED", "ORDER", order_id, changed_by, details, now));
  return Status::Ok();
}

Status cancel_order(db::Connection& conn, int64_t order_id, int64_t user_id,
                    const std::string& reason) {
  // An unknown user fails here, before the order is read.
  QS_ASSIGN_OR_RETURN(const std::string role, users::role_of(conn, user_id));
  QS_ASSIGN_OR_RETURN(const OrderState state, read_order_state(conn, order_id));
  // Stricter than is_allowed_transition on a second cancel, which is refused, but looser on a
  // status outside the known words, which can still be cancelled.
  if (state.status == "COMPLETED" || state.status == "CANCELLED") return Error{kRefusedText};
  if (!users::may_cancel_paid_order(role) && state.amount_paid > 0) {
    return Error{kRefusedText};
  }

  const std::string now = format_rfc3339_utc(now_utc());
  QS_TRY(db::execute(conn,
                     "UPDATE orders SET status = 'CANCELLED', cancelled_reason = ?, cancelled_by = "
                     "?, cancelled_at = ?, updated_at = ? WHERE id = ?",
                     reason, user_id, now, now, order_id));
  // Only the history note carries the prefix; the order and the audit details keep the bare
  // reason.
  QS_TRY(insert_status_change(
      conn, {order_id, state.status, "CANCELLED", user_id, "Cancelled: " + reason, now}));
  const nlohmann::ordered_json details{
      {"previous_status", state.status}, {"new_status", "CANCELLED"}, {"reason", reason}};
  QS_TRY(write_audit_row(conn, "ORDER_CANCELLED", "ORDER", order_id, user_id, details, now));
  return Status::Ok();
}

}  // namespace qs::orders
