// The money ledger of the orders: recording and voiding payments with the
// order's amount_paid and payment_status kept in step, and the payment lists.
//
// Thread safety: uses only the connection passed in; writers rely on the caller's transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"
#include "orders/order_inputs.h"

namespace qs::orders {

struct PaymentRow {
  int64_t id = 0;
  int64_t order_id = 0;
  int64_t customer_id = 0;
  std::string payment_date;
  std::string payment_timestamp;
  int64_t amount_cents = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> notes;
  std::string recorded_by_name;  // "Unknown" when the user is gone
  bool is_void = false;
  std::string voided_by_name;  // "" when not void or the user is gone
  std::optional<std::string> voided_at;
  std::optional<std::string> void_reason;
};
constexpr auto describe_record(std::type_identity<PaymentRow>) {
  using R = PaymentRow;
  return record<R>(
      "PaymentRow", field<&R::id>("id"), field<&R::order_id>("order_id"),
      field<&R::customer_id>("customer_id"), field<&R::payment_date>("payment_date"),
      field<&R::payment_timestamp>("payment_timestamp"), field<&R::amount_cents>("amount_cents"),
      field<&R::payment_method>("payment_method"), field<&R::reference_number>("reference_number"),
      field<&R::notes>("notes"), field<&R::recorded_by_name>("recorded_by_name"),
      field<&R::is_void>("is_void"), field<&R::voided_by_name>("voided_by_name"),
      field<&R::voided_at>("voided_at"), field<&R::void_reason>("void_reason"));
}

struct PaymentListRow {
  int64_t id = 0;
  int64_t order_id = 0;
  std::string order_number;
  std::string customer_name;
  std::string payment_date;
  std::string payment_timestamp;
  int64_t amount_cents = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> notes;
  std::string recorded_by_name;
  bool is_void = false;
  std::string voided_by_name;
  std::optional<std::string> voided_at;
  std::optional<std::string> void_reason;
};
constexpr auto describe_record(std::type_identity<PaymentListRow>) {
  using R = PaymentListRow;
  return record<R>(
      "PaymentListRow", field<&R::id>("id"), field<&R::order_id>("order_id"),
      field<&R::order_number>("order_number"), field<&R::customer_name>("customer_name"),
      field<&R::payment_date>("payment_date"), field<&R::payment_timestamp>("payment_timestamp"),
      field<&R::amount_cents>("amount_cents"), field<&R::payment_method>("payment_method"),
      field<&R::reference_number>("reference_number"), field<&R::notes>("notes"),
      field<&R::recorded_by_name>("recorded_by_name"), field<&R::is_void>("is_void"),
      field<&R::voided_by_name>("voided_by_name"), field<&R::voided_at>("voided_at"),
      field<&R::void_reason>("void_reason"));
}

// One page of the register: its rows, how many payments the filter finds
// and the sum of the valid (not void) ones among them.
struct PaymentListPage {
  std::vector<PaymentListRow> rows;
  int64_t total = 0;
  int64_t total_cents = 0;
};
constexpr auto describe_record(std::type_identity<PaymentListPage>) {
  using R = PaymentListPage;
  return record<R>("PaymentListPage", field<&R::rows>("rows"), field<&R::total>("total"),
                   field<&R::total_cents>("total_cents"));
}

struct PaymentListFilter {
  std::optional<std::string> search;          // order number, customer name or reference (LIKE)
  std::optional<std::string> payment_method;  // "", "ALL": any
  std::optional<std::string> start_date;      // inclusive payment_date bounds
  std::optional<std::string> end_date;
};

// Records a payment against an order, advancing amount_paid, in one
// transaction with its audit row. Refusals, in order: "Payment amount must be
// greater than zero", "Order not found", "Cannot record payment for a
// cancelled order", "Payment amount exceeds outstanding balance. Outstanding:
// {o}, entered: {a}"; otherwise the database's text, with nothing written.
Status record_payment(db::Connection& conn, const orders::RecordPaymentInput& input);

// Voids a payment (administrators only) and rebuilds the order's paid sum
// from its valid payments. Refusals, in order: "Void reason is required",
// "User not found", "Access Denied: Only Administrators are allowed to void
// payments", "Payment record not found", "Payment is already voided".
Status void_payment(db::Connection& conn, int64_t payment_id, int64_t voided_by,
                    const std::string& reason);

// The order's payments, void ones included, oldest first; an unknown order
// gives an empty list.
Result<std::vector<PaymentRow>> get_order_payments(const db::Connection& conn, int64_t order_id);

// Hands `take` every payment under the filter, void ones included, newest
// first (latest payment_timestamp first, then highest id), as the
// register's index gives them: nothing holds the register whole. Stops at
// the first failure, of `take` or of the database, with its text. The
// caller holds a read transaction when the rows must show one state.
Status for_each_payment(const db::Connection& conn, const PaymentListFilter& filter,
                        const std::function<Status(const PaymentListRow&)>& take);

// `limit` payments from `offset` on of the same list, with its count and
// valid sum. The page runs newest business date first, then newest
// timestamp and highest id: for_each_payment's order wherever a later payment
// never carries an earlier date, and one the date index walks without
// reading the rest of the register. Fails with check_page_window's texts
// (list_page.h) for a bad window, else with the database's text.
Result<PaymentListPage> list_payments_page(const db::Connection& conn,
                                           const PaymentListFilter& filter, int64_t limit,
                                           int64_t offset);

}  // namespace qs::orders
