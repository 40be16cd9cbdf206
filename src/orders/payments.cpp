#include "orders/payments.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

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

// A payment's place in the register: its timestamp's first 32 bytes as four
// big-endian words (zeros past its end) and its length, then its id. For
// timestamps of up to 32 bytes (every form the program writes), comparing
// these orders exactly as comparing the texts (bytes as unsigned values, as
// the column's BINARY collation does) and then the ids, so the sort does not
// reach into the wide rows; longer ones that share 32 bytes are compared as
// texts.
struct RegisterKey {
  uint64_t words[4] = {};
  uint64_t length = 0;
  int64_t id = 0;
  uint32_t index = 0;  // the row's position before the sort

  RegisterKey(const PaymentListRow& row, uint32_t at)
      : length(row.payment_timestamp.size()), id(row.id), index(at) {
    const std::string& text = row.payment_timestamp;
    for (size_t i = 0; i < std::min<size_t>(text.size(), 32); ++i) {
      words[i / 8] |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * (7 - i % 8));
    }
  }
};

// The register newest first (ties: the later payment first). Sorted here
// rather than by ORDER BY: the database's sorter took most of the call,
// while the rows themselves come out of the table in a fraction of it. The
// rows are put in place by following the permutation's cycles, so each wide
// row moves once and no second list is allocated. `keys` holds one key per
// row, made while the row was read and still in the cache.
void sort_newest_first(std::vector<PaymentListRow>& rows, std::vector<RegisterKey> keys) {
  auto later = [&rows](const RegisterKey& a, const RegisterKey& b) {
    for (int w = 0; w < 4; ++w) {
      if (a.words[w] != b.words[w]) return a.words[w] > b.words[w];
    }
    if (a.length > 32 && b.length > 32) {
      const int by_time = rows[a.index].payment_timestamp.compare(rows[b.index].payment_timestamp);
      if (by_time != 0) return by_time > 0;
    } else if (a.length != b.length) {
      return a.length > b.length;
    }
    return a.id > b.id;
  };
  std::sort(keys.begin(), keys.end(), later);
  // Position i takes the row at keys[i].index; a position whose key points
  // at itself is done.
  for (uint32_t start = 0; start < keys.size(); ++start) {
    if (keys[start].index == start) continue;
    PaymentListRow held = std::move(rows[start]);
    uint32_t at = start;
    for (;;) {
      const uint32_t from = keys[at].index;
      keys[at].index = at;
      if (from == start) {
        rows[at] = std::move(held);
        break;
      }
      rows[at] = std::move(rows[from]);
      at = from;
    }
  }
}

using NameMap = std::unordered_map<int64_t, std::string>;

// Id to name of every row of `sql` (an id and a name column); a NULL name
// counts as no row, as a join's NULL would.
Result<NameMap> read_names(const db::Connection& conn, std::string_view sql) {
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  NameMap names;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) return names;
    QS_ASSIGN_OR_RETURN(const int64_t id, stmt.get_int(0));
    QS_ASSIGN_OR_RETURN(auto name, stmt.get_optional_text(1));
    if (name) names.emplace(id, std::move(*name));
  }
}

// The name of `id` in `names`, or `otherwise` when there is none.
std::string_view name_or(const NameMap& names, const std::optional<int64_t>& id,
                         std::string_view otherwise) {
  if (!id) return otherwise;
  const auto found = names.find(*id);
  return found == names.end() ? otherwise : std::string_view(found->second);
}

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
  return db::query_rows<PaymentRow>(
      conn,
      "SELECT p.id, p.order_id, p.customer_id, p.payment_date, p.payment_timestamp, p.amount, "
      "p.payment_method, p.reference_number, p.notes, COALESCE(u.name, 'Unknown') AS "
      "recorded_by_name, p.is_void, COALESCE(v.name, '') AS voided_by_name, p.voided_at, "
      "p.void_reason FROM payments p LEFT JOIN users u ON p.recorded_by = u.id LEFT JOIN users v "
      "ON p.voided_by = v.id WHERE p.order_id = ? ORDER BY p.payment_timestamp ASC",
      order_id);
}

Result<std::vector<PaymentListRow>> list_payments(const db::Connection& conn,
                                                  const PaymentListFilter& filter) {
  // The names of customers and users come from maps read first rather than
  // from joins: a payment's customer is a random row of its table, and
  // looking it up took a tenth of the call over the whole register. The rows
  // carry empty texts in those columns, and the ids after the record's own
  // columns.
  QS_ASSIGN_OR_RETURN(const NameMap customers, read_names(conn, "SELECT id, name FROM customers"));
  QS_ASSIGN_OR_RETURN(const NameMap users, read_names(conn, "SELECT id, name FROM users"));
  std::string sql =
      "SELECT p.id, p.order_id, o.order_number, '' AS customer_name, p.payment_date, "
      "p.payment_timestamp, p.amount, p.payment_method, p.reference_number, p.notes, '' AS "
      "recorded_by_name, p.is_void, '' AS voided_by_name, p.voided_at, p.void_reason, "
      "p.customer_id, p.recorded_by, p.voided_by FROM payments p JOIN orders o ON p.order_id = "
      "o.id WHERE 1=1";
  std::vector<std::string> params;
  auto given = [](const std::optional<std::string>& v) { return v && !v->empty(); };
  if (given(filter.search)) {
    sql +=
        " AND (o.order_number LIKE ? OR p.customer_id IN (SELECT id FROM customers WHERE name "
        "LIKE ?) OR p.reference_number LIKE ?)";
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
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  for (int i = 0; i < static_cast<int>(params.size()); ++i) QS_TRY(stmt.bind(i + 1, params[i]));
  constexpr int kIds = static_cast<int>(record_description<PaymentListRow>.fields.size());
  // Every payment at most: the whole register is a few hundred thousand rows,
  // and growing the list step by step moved each row several times.
  QS_ASSIGN_OR_RETURN(const int64_t payments, db::query_int(conn, "SELECT COUNT(*) FROM payments"));
  std::vector<PaymentListRow> rows;
  rows.reserve(static_cast<size_t>(payments));
  std::vector<RegisterKey> keys;
  keys.reserve(static_cast<size_t>(payments));
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) break;
    QS_ASSIGN_OR_RETURN(const int64_t customer_id, stmt.get_int(kIds));
    const auto customer = customers.find(customer_id);
    if (customer == customers.end()) continue;  // as the join with customers left it out
    PaymentListRow& row = rows.emplace_back();
    QS_TRY(db::read_row(stmt, row));
    row.customer_name = customer->second;
    QS_ASSIGN_OR_RETURN(const auto recorded_by, stmt.get_optional_int(kIds + 1));
    row.recorded_by_name = name_or(users, recorded_by, "Unknown");
    QS_ASSIGN_OR_RETURN(const auto voided_by, stmt.get_optional_int(kIds + 2));
    row.voided_by_name = name_or(users, voided_by, "");
    keys.emplace_back(row, static_cast<uint32_t>(rows.size() - 1));
  }
  sort_newest_first(rows, std::move(keys));
  return rows;
}

}  // namespace qs::orders
