#include "orders/payments.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/clock.h"
#include "core/money.h"
#include "core/utf8.h"
#include "db/audit_log.h"
#include "db/database.h"
#include "db/query_value.h"
#include "db/rows.h"
#include "orders/payment_ledger.h"
#include "users/accounts.h"

namespace qs::orders {
namespace {

// The first 24 bytes of a timestamp as three big-endian words (zeros past
// its end): comparing them orders as the bytes do, so the sort below rarely
// has to look at the strings themselves.
struct TimestampPrefix {
  uint64_t words[3] = {};
  explicit TimestampPrefix(std::string_view text) {
    for (size_t i = 0; i < std::min<size_t>(text.size(), 24); ++i) {
      words[i / 8] |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * (7 - i % 8));
    }
  }
  auto operator<=>(const TimestampPrefix&) const = default;
};

// The register newest first (ties: the later payment first). Sorted here
// rather than by ORDER BY: the database's sorter took most of the call,
// while the rows themselves come out of the table in a fraction of it.
// std::string orders bytes as unsigned values, as the column's BINARY
// collation does.
std::vector<PaymentListRow> newest_first(std::vector<PaymentListRow> rows) {
  struct Key {
    TimestampPrefix prefix;
    uint32_t index;
  };
  std::vector<Key> keys;
  keys.reserve(rows.size());
  for (uint32_t i = 0; i < rows.size(); ++i)
    keys.push_back({TimestampPrefix(rows[i].payment_timestamp), i});
  std::sort(keys.begin(), keys.end(), [&rows](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix > b.prefix;
    const PaymentListRow& x = rows[a.index];
    const PaymentListRow& y = rows[b.index];
    const int by_time = x.payment_timestamp.compare(y.payment_timestamp);
    return by_time != 0 ? by_time > 0 : x.id > y.id;
  });
  std::vector<PaymentListRow> sorted;
  sorted.reserve(rows.size());
  for (const Key& key : keys) sorted.push_back(std::move(rows[key.index]));
  return sorted;
}

// The columns of PaymentRow and PaymentListRow after their own leading ones,
// in field order.
constexpr const char* kPaymentColumnsTail =
    "p.payment_date, p.payment_timestamp, p.amount, p.payment_method, p.reference_number, "
    "p.notes, COALESCE(u.name, 'Unknown') AS recorded_by_name, p.is_void, COALESCE(v.name, '') "
    "AS voided_by_name, p.voided_at, p.void_reason ";

struct OrderMoney {
  int64_t grand_total = 0;
  int64_t amount_paid = 0;
  int64_t customer_id = 0;
  std::string status;
};
constexpr auto describe_record(std::type_identity<OrderMoney>) {
  using R = OrderMoney;
  return record<R>("OrderMoney", field<&R::grand_total>("grand_total"),
                   field<&R::amount_paid>("amount_paid"), field<&R::customer_id>("customer_id"),
                   field<&R::status>("status"));
}

struct PaymentToVoid {
  int64_t order_id = 0;
  int64_t amount = 0;
  bool is_void = false;
};
constexpr auto describe_record(std::type_identity<PaymentToVoid>) {
  using R = PaymentToVoid;
  return record<R>("PaymentToVoid", field<&R::order_id>("order_id"), field<&R::amount>("amount"),
                   field<&R::is_void>("is_void"));
}

}  // namespace

Status record_payment(db::Connection& conn, const orders::RecordPaymentInput& input) {
  if (input.amount_cents < 1) return Error{"Payment amount must be greater than zero"};
  auto order = db::query_row<OrderMoney>(
      conn, "SELECT grand_total, amount_paid, customer_id, status FROM orders WHERE id = ?",
      input.order_id);
  if (!order.ok()) return Error{"Order not found"};
  if (order->status == "CANCELLED") return Error{"Cannot record payment for a cancelled order"};
  QS_ASSIGN_OR_RETURN(const int64_t outstanding, sub_money(order->grand_total, order->amount_paid));
  if (input.amount_cents > outstanding) {
    return Error{"Payment amount exceeds outstanding balance. Outstanding: " +
                 std::to_string(outstanding) + ", entered: " + std::to_string(input.amount_cents)};
  }
  // Cannot overflow: amount <= grand_total - amount_paid.
  const int64_t new_paid = order->amount_paid + input.amount_cents;
  const std::string now = format_rfc3339_utc(now_utc());
  QS_ASSIGN_OR_RETURN(
      const int64_t payment_id,
      insert_payment(conn, {input.order_id, order->customer_id, local_date_today(), now,
                            input.amount_cents, input.payment_method, input.reference_number,
                            input.notes, input.recorded_by, now}));
  QS_TRY(set_order_paid(conn, input.order_id, new_paid, order->grand_total, now));
  const nlohmann::ordered_json details{{"payment_id", payment_id},
                                       {"amount_cents", input.amount_cents},
                                       {"payment_method", input.payment_method}};
  return db::write_audit_row(conn, "PAYMENT_RECORDED", "payment", payment_id, input.recorded_by,
                             details, now);
}

Status void_payment(db::Connection& conn, int64_t payment_id, int64_t voided_by,
                    const std::string& reason) {
  if (trim_unicode_whitespace(reason).empty()) return Error{"Void reason is required"};
  auto role = users::role_of(conn, voided_by);
  if (!role.ok()) return Error{"User not found"};
  if (!users::is_admin_role(*role)) {
    return Error{"Access Denied: Only Administrators are allowed to void payments"};
  }
  auto payment = db::query_row<PaymentToVoid>(
      conn, "SELECT order_id, amount, is_void FROM payments WHERE id = ?", payment_id);
  if (!payment.ok()) return Error{"Payment record not found"};
  if (payment->is_void) return Error{"Payment is already voided"};

  const std::string now = format_rfc3339_utc(now_utc());
  QS_TRY(db::execute(conn,
                     "UPDATE payments SET is_void = 1, voided_by = ?, voided_at = ?, void_reason "
                     "= ? WHERE id = ?",
                     voided_by, now, reason, payment_id));
  QS_ASSIGN_OR_RETURN(
      const int64_t grand_total,
      db::query_int(conn, "SELECT grand_total FROM orders WHERE id = ?", payment->order_id));
  QS_ASSIGN_OR_RETURN(const int64_t paid,
                      db::query_int(conn,
                                    "SELECT COALESCE(SUM(amount), 0) FROM payments WHERE "
                                    "order_id = ? AND is_void = 0",
                                    payment->order_id));
  QS_TRY(set_order_paid(conn, payment->order_id, paid, grand_total, now));
  const nlohmann::ordered_json details{
      {"payment_id", payment_id}, {"amount_cents", payment->amount}, {"void_reason", reason}};
  return db::write_audit_row(conn, "PAYMENT_VOIDED", "payment", payment_id, voided_by, details,
                             now);
}

Result<std::vector<PaymentRow>> get_order_payments(const db::Connection& conn, int64_t order_id) {
  std::string sql = "SELECT p.id, p.order_id, p.customer_id, ";
  sql += kPaymentColumnsTail;
  sql +=
      "FROM payments p LEFT JOIN users u ON p.recorded_by = u.id LEFT JOIN users v ON "
      "p.voided_by = v.id WHERE p.order_id = ? ORDER BY p.payment_timestamp ASC";
  return db::query_rows<PaymentRow>(conn, sql, order_id);
}

Result<std::vector<PaymentListRow>> list_payments(const db::Connection& conn,
                                                  const PaymentListFilter& filter) {
  std::string sql = "SELECT p.id, p.order_id, o.order_number, c.name AS customer_name, ";
  sql += kPaymentColumnsTail;
  sql +=
      "FROM payments p JOIN orders o ON p.order_id = o.id JOIN customers c ON p.customer_id = "
      "c.id LEFT JOIN users u ON p.recorded_by = u.id LEFT JOIN users v ON p.voided_by = v.id "
      "WHERE 1=1";
  std::vector<std::string> params;
  auto given = [](const std::optional<std::string>& v) { return v && !v->empty(); };
  if (given(filter.search)) {
    sql += " AND (o.order_number LIKE ? OR c.name LIKE ? OR p.reference_number LIKE ?)";
    params.insert(params.end(), 3, "%" + *filter.search + "%");
  }
  if (given(filter.payment_method) && *filter.payment_method != "ALL") {
    sql += " AND p.payment_method = ?";
    params.push_back(*filter.payment_method);
  }
  if (given(filter.start_date)) {
    sql += " AND p.payment_date >= ?";
    params.push_back(*filter.start_date);
  }
  if (given(filter.end_date)) {
    sql += " AND p.payment_date <= ?";
    params.push_back(*filter.end_date);
  }
  // Every payment at most: the whole register is a few hundred thousand rows,
  // and growing the list step by step moved each row several times.
  QS_ASSIGN_OR_RETURN(const int64_t payments, db::query_int(conn, "SELECT COUNT(*) FROM payments"));
  QS_ASSIGN_OR_RETURN(auto rows, db::query_rows_bound<PaymentListRow>(
                                     conn, sql, params, static_cast<size_t>(payments)));
  return newest_first(std::move(rows));
}

}  // namespace qs::orders
