#include "orders/payments.h"

#include "commands/result_json.h"
#include "core/clock.h"
#include "db/audit_log.h"
#include "db/database.h"
#include "db/query_value.h"
#include "orders/audit_rows.h"
#include "orders/money.h"

namespace qs::orders {
namespace {

constexpr const char* kPaymentColumnsHead = "SELECT p.id, p.order_id, ";
constexpr const char* kPaymentColumnsTail =
    "p.payment_date, p.payment_timestamp, p.amount, p.payment_method, p.reference_number, "
    "p.notes, COALESCE(u.name, 'Unknown') AS recorded_by_name, p.is_void, COALESCE(v.name, '') "
    "AS voided_by_name, p.voided_at, p.void_reason ";

// Decodes one UTF-8 code point at `i`, advancing it; invalid bytes read as
// themselves so they never count as white space.
char32_t next_code_point(const std::string& s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) -> char32_t {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) & 0x3F : 0;
  };
  if (b0 < 0x80 || i + 1 >= s.size()) {
    i += 1;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0) {
    const char32_t cp = ((b0 & 0x1F) << 6) | cont(1);
    i += 2;
    return cp;
  }
  if ((b0 & 0xF0) == 0xE0 && i + 2 < s.size()) {
    const char32_t cp = ((b0 & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    i += 3;
    return cp;
  }
  i += 1;
  return b0;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_blank(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    if (!is_unicode_space(next_code_point(text, i))) return false;
  }
  return true;
}

// Upper-cases the role as full Unicode case mapping would for the letters
// that can spell ADMIN: ASCII letters, and dotless i (U+0131), which maps to I.
bool is_admin_role(const std::string& role) {
  std::string upper;
  for (size_t i = 0; i < role.size();) {
    const char32_t cp = next_code_point(role, i);
    if (cp == 0x131) {
      upper += 'I';
    } else if (cp < 0x80) {
      upper += static_cast<char>(cp >= 'a' && cp <= 'z' ? cp - 'a' + 'A' : cp);
    } else {
      return false;
    }
  }
  return upper == "ADMIN";
}

template <typename Row>
Status read_common_tail(const db::Statement& s, int first, Row& r) {
  QS_ASSIGN_OR_RETURN(r.payment_date, s.get_text(first));
  QS_ASSIGN_OR_RETURN(r.payment_timestamp, s.get_text(first + 1));
  QS_ASSIGN_OR_RETURN(r.amount_cents, s.get_int(first + 2));
  QS_ASSIGN_OR_RETURN(r.payment_method, s.get_text(first + 3));
  QS_ASSIGN_OR_RETURN(r.reference_number, s.get_optional_text(first + 4));
  QS_ASSIGN_OR_RETURN(r.notes, s.get_optional_text(first + 5));
  QS_ASSIGN_OR_RETURN(r.recorded_by_name, s.get_text(first + 6));
  QS_ASSIGN_OR_RETURN(r.is_void, s.get_bool(first + 7));
  QS_ASSIGN_OR_RETURN(r.voided_by_name, s.get_text(first + 8));
  QS_ASSIGN_OR_RETURN(r.voided_at, s.get_optional_text(first + 9));
  QS_ASSIGN_OR_RETURN(r.void_reason, s.get_optional_text(first + 10));
  return Status::Ok();
}

template <typename Row>
void write_common_tail(nlohmann::ordered_json& j, const Row& r) {
  j["payment_date"] = r.payment_date;
  j["payment_timestamp"] = r.payment_timestamp;
  j["amount_cents"] = r.amount_cents;
  j["payment_method"] = r.payment_method;
  j["reference_number"] = r.reference_number;
  j["notes"] = r.notes;
  j["recorded_by_name"] = r.recorded_by_name;
  j["is_void"] = r.is_void;
  j["voided_by_name"] = r.voided_by_name;
  j["voided_at"] = r.voided_at;
  j["void_reason"] = r.void_reason;
}

struct OrderMoney {
  int64_t grand_total = 0;
  int64_t amount_paid = 0;
  int64_t customer_id = 0;
  std::string status;
};

Result<OrderMoney> read_order_money(const db::Connection& conn, int64_t order_id) {
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn,
                                                        "SELECT grand_total, amount_paid, "
                                                        "customer_id, status FROM orders WHERE "
                                                        "id = ?"));
  QS_TRY(stmt.bind(1, order_id));
  QS_TRY(stmt.step_row());
  OrderMoney m;
  QS_ASSIGN_OR_RETURN(m.grand_total, stmt.get_int(0));
  QS_ASSIGN_OR_RETURN(m.amount_paid, stmt.get_int(1));
  QS_ASSIGN_OR_RETURN(m.customer_id, stmt.get_int(2));
  QS_ASSIGN_OR_RETURN(m.status, stmt.get_text(3));
  return m;
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const PaymentRow& r) {
  j = nlohmann::ordered_json{
      {"id", r.id}, {"order_id", r.order_id}, {"customer_id", r.customer_id}};
  write_common_tail(j, r);
}

void to_json(nlohmann::ordered_json& j, const PaymentListRow& r) {
  j = nlohmann::ordered_json{{"id", r.id},
                             {"order_id", r.order_id},
                             {"order_number", r.order_number},
                             {"customer_name", r.customer_name}};
  write_common_tail(j, r);
}

Status record_payment(const std::string& db_path, const commands::RecordPaymentInput& input) {
  if (input.amount_cents < 1) return Error{"Payment amount must be greater than zero"};
  QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(db_path));
  QS_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin(conn, db::Transaction::Mode::kImmediate));
  auto order = read_order_money(conn, input.order_id);
  if (!order.ok()) return Error{"Order not found"};
  if (order->status == "CANCELLED") return Error{"Cannot record payment for a cancelled order"};
  QS_ASSIGN_OR_RETURN(const int64_t outstanding, sub_money(order->grand_total, order->amount_paid));
  if (input.amount_cents > outstanding) {
    return Error{"Payment amount exceeds outstanding balance. Outstanding: " +
                 std::to_string(outstanding) + ", entered: " + std::to_string(input.amount_cents)};
  }
  // Cannot overflow: amount <= grand_total - amount_paid.
  const int64_t new_paid = order->amount_paid + input.amount_cents;
  const std::string status = new_paid < order->grand_total ? "PARTIALLY_PAID" : "PAID";

  const std::string now = format_rfc3339_utc(now_utc());
  const std::string today = local_date_today();
  QS_TRY(db::execute(conn,
                     "INSERT INTO payments (order_id, customer_id, payment_date, "
                     "payment_timestamp, amount, payment_method, reference_number, notes, "
                     "recorded_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     input.order_id, order->customer_id, today, now, input.amount_cents,
                     input.payment_method, input.reference_number, input.notes, input.recorded_by,
                     now));
  const int64_t payment_id = conn.last_insert_rowid();
  QS_TRY(db::execute(conn,
                     "UPDATE orders SET amount_paid = ?, payment_status = ?, updated_at = ? "
                     "WHERE id = ?",
                     new_paid, status, now, input.order_id));
  const nlohmann::ordered_json details{{"payment_id", payment_id},
                                       {"amount_cents", input.amount_cents},
                                       {"payment_method", input.payment_method}};
  QS_TRY(db::insert_audit_log(conn, db::AuditAction::PAYMENT_RECORDED, payment_id,
                              input.recorded_by, details_text(details)));
  return tx.commit();
}

Status void_payment(const std::string& db_path, int64_t payment_id, int64_t voided_by,
                    const std::string& reason) {
  if (is_blank(reason)) return Error{"Void reason is required"};
  QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(db_path));
  QS_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin(conn, db::Transaction::Mode::kImmediate));
  auto role_stmt = db::Statement::prepare(conn, "SELECT role FROM users WHERE id = ?");
  if (!role_stmt.ok() || !role_stmt->bind(1, voided_by).ok() || !role_stmt->step_row().ok()) {
    return Error{"User not found"};
  }
  auto role = role_stmt->get_text(0);
  if (!role.ok()) return Error{"User not found"};
  if (!is_admin_role(*role)) {
    return Error{"Access Denied: Only Administrators are allowed to void payments"};
  }

  auto payment =
      db::Statement::prepare(conn, "SELECT order_id, amount, is_void FROM payments WHERE id = ?");
  if (!payment.ok() || !payment->bind(1, payment_id).ok() || !payment->step_row().ok()) {
    return Error{"Payment record not found"};
  }
  auto order_id = payment->get_int(0);
  auto amount = payment->get_int(1);
  auto is_void = payment->get_bool(2);
  if (!order_id.ok() || !amount.ok() || !is_void.ok()) return Error{"Payment record not found"};
  if (*is_void) return Error{"Payment is already voided"};

  const std::string now = format_rfc3339_utc(now_utc());
  QS_TRY(db::execute(conn,
                     "UPDATE payments SET is_void = 1, voided_by = ?, voided_at = ?, void_reason "
                     "= ? WHERE id = ?",
                     voided_by, now, reason, payment_id));
  QS_ASSIGN_OR_RETURN(
      const int64_t grand_total,
      db::query_int(conn, "SELECT grand_total FROM orders WHERE id = ?", *order_id));
  QS_ASSIGN_OR_RETURN(const int64_t paid,
                      db::query_int(conn,
                                    "SELECT COALESCE(SUM(amount), 0) FROM payments WHERE "
                                    "order_id = ? AND is_void = 0",
                                    *order_id));
  const std::string status = paid == 0 ? "UNPAID" : paid < grand_total ? "PARTIALLY_PAID" : "PAID";
  QS_TRY(db::execute(conn,
                     "UPDATE orders SET amount_paid = ?, payment_status = ?, updated_at = ? "
                     "WHERE id = ?",
                     paid, status, now, *order_id));
  const nlohmann::ordered_json details{
      {"payment_id", payment_id}, {"amount_cents", *amount}, {"void_reason", reason}};
  QS_TRY(db::insert_audit_log(conn, db::AuditAction::PAYMENT_VOIDED, payment_id, voided_by,
                              details_text(details)));
  return tx.commit();
}

Result<std::vector<PaymentRow>> get_order_payments(const std::string& db_path, int64_t order_id) {
  QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(db_path));
  std::string sql = kPaymentColumnsHead;
  sql += "p.customer_id, ";
  sql += kPaymentColumnsTail;
  sql +=
      "FROM payments p LEFT JOIN users u ON p.recorded_by = u.id LEFT JOIN users v ON "
      "p.voided_by = v.id WHERE p.order_id = ? ORDER BY p.payment_timestamp ASC";
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  QS_TRY(stmt.bind(1, order_id));
  std::vector<PaymentRow> out;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) break;
    PaymentRow r;
    QS_ASSIGN_OR_RETURN(r.id, stmt.get_int(0));
    QS_ASSIGN_OR_RETURN(r.order_id, stmt.get_int(1));
    QS_ASSIGN_OR_RETURN(r.customer_id, stmt.get_int(2));
    QS_TRY(read_common_tail(stmt, 3, r));
    out.push_back(std::move(r));
  }
  return out;
}

Result<std::vector<PaymentListRow>> list_payments(const std::string& db_path,
                                                  const PaymentListFilter& filter) {
  std::string sql = kPaymentColumnsHead;
  sql += "o.order_number, c.name AS customer_name, ";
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
  sql += " ORDER BY p.payment_timestamp DESC";

  QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(db_path));
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  int index = 0;
  for (const std::string& p : params) QS_TRY(stmt.bind(++index, p));
  std::vector<PaymentListRow> out;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) break;
    PaymentListRow r;
    QS_ASSIGN_OR_RETURN(r.id, stmt.get_int(0));
    QS_ASSIGN_OR_RETURN(r.order_id, stmt.get_int(1));
    QS_ASSIGN_OR_RETURN(r.order_number, stmt.get_text(2));
    QS_ASSIGN_OR_RETURN(r.customer_name, stmt.get_text(3));
    QS_TRY(read_common_tail(stmt, 4, r));
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace qs::orders
