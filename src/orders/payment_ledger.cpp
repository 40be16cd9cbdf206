/*
 * Works out an order's payment status from two sums in cents and writes payments and paid sums.
 * The two writes are separate: set_order_paid stores the sum its caller worked out and adds
 * nothing to it.
 */
#include "orders/payment_ledger.h"

#include <cassert>

namespace qs::orders {

std::string_view payment_status_of(int64_t paid_cents, int64_t grand_total_cents) {
  // With a total of 500, 0 paid is UNPAID, 499 is PARTIALLY_PAID, and 500 or more is PAID.
  if (paid_cents < 1) return "UNPAID";
  if (paid_cents < grand_total_cents) return "PARTIALLY_PAID";
  return "PAID";
}

std::string_view payment_status_after_item_edit(int64_t paid_cents, int64_t grand_total_cents) {
  // Must come first: for 0 paid of 0, payment_status_of would answer UNPAID.
  if (paid_cents >= grand_total_cents) return "PAID";
  return payment_status_of(paid_cents, grand_total_cents);
}

Result<int64_t> insert_payment(db::Connection& conn, const NewPayment& p) {
  // Checked only in builds without NDEBUG.
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  QS_TRY(db::execute(conn,
                     "INSERT INTO payments (order_id, customer_id, payment_date, "
                     "payment_timestamp, amount, payment_method, reference_number, notes, "
                     "recorded_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     p.order_id, p.customer_id, p.payment_date, p.payment_timestamp, p.amount_cents,
                     p.payment_method, p.reference_number, p.notes, p.recorded_by, p.created_at));
  // Read before any other insert on this connection can replace the id.
  return conn.last_insert_rowid();
}

Status set_order_paid(db::Connection& conn, int64_t order_id, int64_t paid_cents,
                      int64_t grand_total_cents, const std::string& updated_at) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  QS_TRY(db::execute(conn,
                     "UPDATE orders SET amount_paid = ?, payment_status = ?, updated_at = ? "
                     "WHERE id = ?",
                     paid_cents, payment_status_of(paid_cents, grand_total_cents), updated_at,
                     order_id));
  return Status::Ok();
}

}  // namespace qs::orders
