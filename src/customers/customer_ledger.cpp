#include "customers/customer_ledger.h"

#include <algorithm>
#include <limits>

#include "core/money.h"
#include "db/query_value.h"
#include "db/rows.h"

namespace qs::customers {
namespace {

// The rows behind the ledger, read in their columns' order.
struct LedgerSource {
  int64_t id = 0;
  std::string date;
  int64_t amount = 0;
  std::string text;  // notes, order number or payment method
};
constexpr auto describe_record(std::type_identity<LedgerSource>) {
  using R = LedgerSource;
  return record<R>("LedgerSource", field<&R::id>("id"), field<&R::date>("date"),
                   field<&R::amount>("amount"), field<&R::text>("text"));
}

// Sorted stably by date text, so rows of one date keep the query's id order
// whatever form a stored date has.
Result<std::vector<LedgerSource>> collect_dated(const db::Connection& conn, std::string_view sql,
                                                int64_t customer_id) {
  QS_ASSIGN_OR_RETURN(auto rows, db::query_rows<LedgerSource>(conn, sql, customer_id));
  std::ranges::stable_sort(rows, {}, &LedgerSource::date);
  return rows;
}

// In the payment reads "+is_void" keeps SQLite on the customer index: the
// index on is_void matches nearly every payment of the shop.
int64_t int_or_zero(const db::Connection& conn, std::string_view sql, int64_t customer_id) {
  auto value = db::query_int(conn, sql, customer_id);
  return value.ok() ? *value : 0;
}

}  // namespace

Result<CustomerDetails> get_customer_details(const db::Connection& conn, int64_t customer_id) {
  CustomerDetails out;
  QS_ASSIGN_OR_RETURN(out.customer, find_customer(conn, customer_id));
  out.total_orders = int_or_zero(
      conn, "SELECT COUNT(*) FROM orders WHERE customer_id = ? AND status != 'CANCELLED'",
      customer_id);
  out.total_paid_cents = int_or_zero(
      conn, "SELECT COALESCE(SUM(amount), 0) FROM payments WHERE customer_id = ? AND +is_void = 0",
      customer_id);

  QS_ASSIGN_OR_RETURN(
      const auto openings,
      db::query_rows<LedgerSource>(conn,
                                   "SELECT id, transaction_date, amount, IFNULL(notes, '') FROM "
                                   "customer_account_transactions WHERE customer_id = ? ORDER BY "
                                   "transaction_date ASC, id ASC",
                                   customer_id));
  QS_ASSIGN_OR_RETURN(const auto orders,
                      collect_dated(conn,
                                    "SELECT id, order_date, grand_total, order_number FROM orders "
                                    "WHERE customer_id = ? AND status != 'CANCELLED' ORDER BY "
                                    "order_date ASC, id ASC",
                                    customer_id));
  QS_ASSIGN_OR_RETURN(const auto payments,
                      collect_dated(conn,
                                    "SELECT p.id, p.payment_date, p.amount, p.payment_method FROM "
                                    "payments p WHERE p.customer_id = ? AND +p.is_void = 0 ORDER "
                                    "BY p.payment_date ASC, p.id ASC",
                                    customer_id));

  int64_t balance = 0;
  auto append = [&](const LedgerSource& row, const char* type, std::string description,
                    int64_t debit, int64_t credit) -> Status {
    QS_ASSIGN_OR_RETURN(balance, add_money(balance, debit));
    QS_ASSIGN_OR_RETURN(balance, sub_money(balance, credit));
    out.ledger.push_back({row.id, type, std::move(description), debit, credit, balance, row.date});
    return Status::Ok();
  };
  out.ledger.reserve(openings.size() + orders.size() + payments.size());
  for (const LedgerSource& t : openings) {
    // The one amount whose negation leaves 64 bits is refused.
    if (t.amount == std::numeric_limits<int64_t>::min()) return Error{kAmountsTooLargeText};
    QS_TRY(append(t, "OPENING_BALANCE", t.text, t.amount > 0 ? t.amount : 0,
                  t.amount < 0 ? -t.amount : 0));
  }
  auto order = orders.begin();
  auto payment = payments.begin();
  while (order != orders.end() || payment != payments.end()) {
    // On equal dates the order comes before the payment.
    if (order != orders.end() && (payment == payments.end() || order->date <= payment->date)) {
      QS_TRY(append(*order, "ORDER", "Order " + order->text, order->amount, 0));
      ++order;
    } else {
      QS_TRY(append(*payment, "PAYMENT", "Payment (" + payment->text + ")", 0, payment->amount));
      ++payment;
    }
  }
  return out;
}

}  // namespace qs::customers
