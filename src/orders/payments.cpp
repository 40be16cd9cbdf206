#include "orders/payments.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "core/json_text.h"
#include "core/money.h"
#include "core/roles.h"
#include "core/utf8.h"
#include "db/audit_log.h"
#include "db/database.h"
#include "db/order_search_index.h"
#include "db/query_value.h"
#include "db/range_figures.h"
#include "db/rows.h"
#include "orders/list_page.h"
#include "orders/payment_ledger.h"
#include "users/accounts.h"

namespace qs::orders {
namespace {

// Names by id from one table, each read the first time a row asks for it:
// a filtered register shows a few customers of many, and a whole one meets
// each of them again and again. At most kKept names are held, so that a
// register written beside many others holds little.
class NameLookup {
 public:
  // `sql` reads the name of the id bound as its one parameter.
  static Result<NameLookup> prepare(const db::Connection& conn, std::string_view sql) {
    QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
    return NameLookup(std::move(stmt));
  }

  // The name of `id`, or nullopt when no row has one (a NULL name counts as
  // none, as a join's NULL would); the database's text on failure.
  Result<std::optional<std::string_view>> find(int64_t id) {
    auto found = names_.find(id);
    if (found == names_.end()) {
      if (names_.size() >= kKept) names_.clear();
      stmt_.reset();
      QS_TRY(stmt_.bind(1, id));
      QS_ASSIGN_OR_RETURN(const bool has_row, stmt_.step());
      std::optional<std::string> name;
      if (has_row) {
        QS_ASSIGN_OR_RETURN(name, stmt_.get_optional_text(0));
      }
      found = names_.emplace(id, std::move(name)).first;
    }
    if (!found->second) return std::optional<std::string_view>();
    return std::optional<std::string_view>(*found->second);
  }

  // The name of `id` when there is one, else `otherwise`.
  Result<std::string> name_or(const std::optional<int64_t>& id, std::string_view otherwise) {
    if (!id) return std::string(otherwise);
    QS_ASSIGN_OR_RETURN(const auto name, find(*id));
    return std::string(name.value_or(otherwise));
  }

 private:
  static constexpr std::size_t kKept = 4096;

  explicit NameLookup(db::Statement stmt) : stmt_(std::move(stmt)) {}

  db::Statement stmt_;
  std::unordered_map<int64_t, std::optional<std::string>> names_;
};

// A register search reads at most this many rows of an index's candidates
// (customers, orders or payments) before it gives way to a pass over the
// register.
constexpr int64_t kMostSearchCandidates = 40000;

// A page of a search that finds at most this many payments reads them by id
// and sorts them (about 8 us each at a million orders); one that finds more
// walks the date index newest first to its window, which costs less the
// more payments match.
constexpr int64_t kMostReadById = 5000;

// The most payments the whole register reads by id and sorts for one call
// (the sort holds them until the last is read); a filter that finds more
// walks the timestamp index in the register's order instead, which costs a
// pass over its part of that index. At a million orders a pass over the
// whole index takes about as long as sorting this many rows.
constexpr int64_t kMostPaymentsSorted = 50000;

// What a register search finds, exactly: the customers whose name matches,
// and the payments of other customers whose order number or reference
// matches, each as a JSON array of ids.
struct RegisterMatches {
  std::string customers;
  std::string others;
  int64_t other_count = 0;
  // The payments of `customers`, from the figures kept per customer
  // (db/maintained_figures.h).
  int64_t customer_payments = 0;
  int64_t customer_valid_cents = 0;
};

// The search's matches through the trigram indexes of the order numbers, the
// customer names and the references (db/order_search_index.h), each
// candidate rechecked with the search's LIKE pattern. Nothing when an index
// cannot narrow the search or its candidates are more than
// kMostSearchCandidates.
Result<std::optional<RegisterMatches>> register_matches(const db::Connection& conn,
                                                        const std::string& search) {
  const std::string pattern = "%" + search + "%";
  // A pattern longer than SQLite takes fails on the first payment; the
  // whole register's statement keeps that failure as it is.
  if (static_cast<int64_t>(pattern.size()) >
      sqlite3_limit(conn.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
    return std::optional<RegisterMatches>();
  }
  std::vector<std::string> candidates;
  for (const db::SearchedText text :
       {db::SearchedText::kCustomerNames, db::SearchedText::kOrderNumbers,
        db::SearchedText::kPaymentReferences}) {
    QS_ASSIGN_OR_RETURN(const auto ids,
                        db::search_candidates(conn, text, search, kMostSearchCandidates));
    if (!ids) return std::optional<RegisterMatches>();
    candidates.push_back(db::json_id_array(*ids));
  }
  // Adds the ids `sql` answers for its values; false when they take `ids`
  // past kMostSearchCandidates.
  auto gather = [&](std::vector<int64_t>& ids, std::string_view sql,
                    const std::vector<std::string>& values) -> Result<bool> {
    QS_ASSIGN_OR_RETURN(auto stmt, db::prepare_bound(conn, std::string(sql), values));
    return db::append_ids(stmt, ids, kMostSearchCandidates);
  };
  std::vector<int64_t> customers;
  QS_ASSIGN_OR_RETURN(bool few, gather(customers,
                                       "SELECT id FROM customers WHERE id IN (SELECT value FROM "
                                       "json_each(?)) AND name LIKE ?",
                                       {candidates[0], pattern}));
  if (!few) return std::optional<RegisterMatches>();
  RegisterMatches matches;
  matches.customers = db::json_id_array(customers);
  std::vector<int64_t> others;
  QS_ASSIGN_OR_RETURN(few, gather(others,
                                  "SELECT p.id FROM orders o JOIN payments p ON p.order_id = o.id "
                                  "WHERE o.id IN (SELECT value FROM json_each(?)) AND "
                                  "o.order_number LIKE ? AND p.customer_id NOT IN (SELECT value "
                                  "FROM json_each(?))",
                                  {candidates[1], pattern, matches.customers}));
  if (few) {
    QS_ASSIGN_OR_RETURN(few, gather(others,
                                    "SELECT id FROM payments WHERE id IN (SELECT value FROM "
                                    "json_each(?)) AND reference_number LIKE ? AND customer_id "
                                    "NOT IN (SELECT value FROM json_each(?))",
                                    {candidates[2], pattern, matches.customers}));
  }
  if (!few) return std::optional<RegisterMatches>();
  others = db::ascending(std::move(others));
  matches.other_count = static_cast<int64_t>(others.size());
  matches.others = db::json_id_array(others);
  QS_ASSIGN_OR_RETURN(auto figures,
                      db::prepare_bound(conn,
                                        "SELECT COALESCE(SUM(payments_count), 0), "
                                        "COALESCE(SUM(valid_cents), 0) FROM "
                                        "customer_payment_figures WHERE customer_id IN "
                                        "(SELECT value FROM json_each(?))",
                                        {matches.customers}));
  QS_TRY(figures.step_row());
  QS_ASSIGN_OR_RETURN(matches.customer_payments, figures.get_int(0));
  QS_ASSIGN_OR_RETURN(matches.customer_valid_cents, figures.get_int(1));
  return std::optional<RegisterMatches>(std::move(matches));
}

// The register's filter as " AND ..." pieces after "WHERE 1=1" on payments
// p joined with orders o, with their values in the order they bind.
// The search's piece comes first, the others' after it.
struct RegisterWhere {
  std::string search_sql;
  std::vector<std::string> search_params;
  std::string others_sql;
  std::vector<std::string> others_params;
  // A search's matches, when the indexes found them; the filter then names
  // them by id and does not read the orders.
  std::optional<RegisterMatches> matches;

  std::string sql() const { return search_sql + others_sql; }
  std::vector<std::string> params() const {
    std::vector<std::string> all = search_params;
    all.insert(all.end(), others_params.begin(), others_params.end());
    return all;
  }
  // Whether any filter besides the search is given.
  bool narrowed_further() const { return !others_sql.empty(); }
};

Result<RegisterWhere> register_where(const db::Connection& conn, const PaymentListFilter& filter) {
  RegisterWhere where;
  auto given = [](const std::optional<std::string>& v) { return v && !v->empty(); };
  if (given(filter.search)) {
    QS_ASSIGN_OR_RETURN(where.matches, register_matches(conn, *filter.search));
    if (where.matches) {
      where.search_sql =
          " AND (p.customer_id IN (SELECT value FROM json_each(?)) OR p.id IN (SELECT value FROM "
          "json_each(?)))";
      where.search_params = {where.matches->customers, where.matches->others};
    } else {
      // The customers that match are gathered once, so the payments that
      // do not match are passed over without looking up their customer.
      where.search_sql =
          " AND (o.order_number LIKE ? OR p.customer_id IN (SELECT id FROM customers WHERE name "
          "LIKE ?) OR p.reference_number LIKE ?)";
      where.search_params.assign(3, "%" + *filter.search + "%");
    }
  }
  if (given(filter.payment_method) && *filter.payment_method != "ALL") {
    where.others_sql += " AND p.payment_method = ?";
    where.others_params.push_back(*filter.payment_method);
  }
  if (given(filter.start_date)) {
    where.others_sql += " AND p.payment_date >= ?";
    where.others_params.push_back(*filter.start_date);
  }
  if (given(filter.end_date)) {
    where.others_sql += " AND p.payment_date <= ?";
    where.others_params.push_back(*filter.end_date);
  }
  return where;
}

// The register's figures kept per stored payment date and method, and per
// month of that date (db/maintained_figures.h), under the alias of the
// register's own filters.
constexpr db::DayAndMonthFigures kRegisterFigures = {"p", "payment_day_totals", "p.payment_date",
                                                     "payment_month_totals", "p.month"};

// Adds the filter's method, if any, over payments or their figures p.
void add_method_filter(db::FilteredQuery& q, const PaymentListFilter& filter) {
  if (filter.payment_method != "ALL")
    q.text_filter(" AND p.payment_method = ?", filter.payment_method);
}

// The ids of the payments a search's matches name (the matching customers'
// payments and the others), ascending, as a JSON array; nothing when they
// are more than `most`.
Result<std::optional<std::string>> matching_ids(const db::Connection& conn,
                                                const RegisterWhere& where, int64_t most) {
  std::vector<int64_t> ids;
  QS_ASSIGN_OR_RETURN(auto theirs, db::prepare_bound(conn,
                                                     "SELECT id FROM payments WHERE customer_id IN "
                                                     "(SELECT value FROM json_each(?)) UNION ALL "
                                                     "SELECT value FROM json_each(?)",
                                                     where.search_params));
  QS_ASSIGN_OR_RETURN(const bool all, db::append_ids(theirs, ids, most));
  if (!all) return std::optional<std::string>();
  return std::optional<std::string>(db::json_id_array(db::ascending(std::move(ids))));
}

// The ids of the payments by `method`, read day by day from the days that
// hold it (the month figures, then those months' day figures, then the
// date index), as a JSON array; nothing when those days hold more than
// kMostPaymentsSorted payments of any method, as a common method's do.
Result<std::optional<std::string>> method_ids(const db::Connection& conn,
                                              const std::string& method) {
  QS_ASSIGN_OR_RETURN(auto months, db::prepare_bound(conn,
                                                     "SELECT DISTINCT month FROM "
                                                     "payment_month_totals WHERE payment_method = "
                                                     "? ORDER BY month",
                                                     {method}));
  nlohmann::json days = nlohmann::json::array();
  int64_t on_those_days = 0;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_month, months.step());
    if (!has_month) break;
    QS_ASSIGN_OR_RETURN(const std::string month, months.get_text(0));
    db::FilteredQuery month_days(
        "SELECT p.payment_date, (SELECT SUM(payments_count) FROM payment_day_totals a WHERE "
        "a.payment_date = p.payment_date) FROM payment_day_totals p WHERE 1=1");
    db::add_month_of_days(month_days, kRegisterFigures, month);
    month_days.text_filter(" AND p.payment_method = ?", method);
    QS_ASSIGN_OR_RETURN(auto day_rows, month_days.prepare(conn));
    for (;;) {
      QS_ASSIGN_OR_RETURN(const bool has_day, day_rows.step());
      if (!has_day) break;
      QS_ASSIGN_OR_RETURN(const int64_t payments, day_rows.get_int(1));
      on_those_days += payments;
      if (on_those_days > kMostPaymentsSorted) return std::optional<std::string>();
      QS_ASSIGN_OR_RETURN(std::string day, day_rows.get_text(0));
      days.push_back(std::move(day));
    }
  }
  std::vector<int64_t> ids;
  QS_ASSIGN_OR_RETURN(auto theirs,
                      db::prepare_bound(conn,
                                        "SELECT id FROM payments INDEXED BY idx_payments_date "
                                        "WHERE payment_date IN (SELECT value FROM json_each(?)) "
                                        "AND payment_method = ?",
                                        {json_text(days), method}));
  QS_ASSIGN_OR_RETURN(const bool all, db::append_ids(theirs, ids, kMostPaymentsSorted));
  if (!all) return std::optional<std::string>();
  return std::optional<std::string>(db::json_id_array(db::ascending(std::move(ids))));
}

// How the whole register reads the payments of its filter: " AND ..."
// pieces added to the filter's own, and whether they name the payments by
// id (which are then sorted) rather than bound the walk of the timestamp
// index.
struct RegisterRead {
  bool none = false;  // the filter finds no payment
  bool by_id = false;
  std::string sql;
  std::vector<std::string> params;
};

// Counts first, then picks the cheapest read that gives the register's
// order: a search the indexes found, or a method the figures show rare, is
// read by id; a date range bounds the walk by the first and last timestamps
// among its payments (the date index reads them), so that a day walks about
// that day's payments; anything else walks the whole index.
Result<RegisterRead> register_read(const db::Connection& conn, const PaymentListFilter& filter,
                                   const RegisterWhere& where) {
  RegisterRead read;
  auto given = [](const std::optional<std::string>& v) { return v && !v->empty(); };
  const bool method = given(filter.payment_method) && *filter.payment_method != "ALL";
  const bool dated = given(filter.start_date) || given(filter.end_date);
  std::optional<std::string> ids;
  if (where.matches) {
    const int64_t found = where.matches->customer_payments + where.matches->other_count;
    read.none = found == 0;
    // With a date range as well, the dates bound the walk unless the
    // matches are fewer than a page reads by id.
    if (found <= (dated ? kMostReadById : kMostPaymentsSorted)) {
      QS_ASSIGN_OR_RETURN(ids, matching_ids(conn, where, 2 * kMostPaymentsSorted));
    }
  } else if (method && !dated) {
    QS_ASSIGN_OR_RETURN(const int64_t found,
                        db::query_int(conn,
                                      "SELECT COALESCE(SUM(payments_count), 0) FROM "
                                      "payment_method_totals WHERE payment_method = ?",
                                      *filter.payment_method));
    read.none = found == 0;
    if (!read.none && found <= kMostPaymentsSorted && !given(filter.search)) {
      QS_ASSIGN_OR_RETURN(ids, method_ids(conn, *filter.payment_method));
    }
  }
  if (read.none) return read;
  if (ids) {
    read.by_id = true;
    read.sql = " AND p.id IN (SELECT value FROM json_each(?))";
    read.params.push_back(std::move(*ids));
    return read;
  }
  if (!dated) return read;
  // A range that holds most of the register walks it whole: its bounds
  // would cost a pass over most of the date index for little.
  db::FilteredQuery in_range =
      db::figures_in_range(kRegisterFigures, "SELECT COALESCE(SUM(payments_count), 0) FROM (",
                           "payments_count", filter.start_date, filter.end_date,
                           [&filter](db::FilteredQuery& part) { add_method_filter(part, filter); });
  in_range.append(")");
  QS_ASSIGN_OR_RETURN(const int64_t found, db::query_filtered_int(conn, in_range));
  QS_ASSIGN_OR_RETURN(
      const int64_t all,
      db::query_int(conn, "SELECT COALESCE(SUM(payments_count), 0) FROM payment_method_totals"));
  read.none = found == 0;
  if (read.none || found > all / 2) return read;
  QS_ASSIGN_OR_RETURN(auto ends, db::prepare_bound(conn,
                                                   "SELECT MIN(p.payment_timestamp), "
                                                   "MAX(p.payment_timestamp) FROM payments p "
                                                   "INDEXED BY idx_payments_date WHERE 1=1" +
                                                       where.others_sql,
                                                   where.others_params));
  QS_TRY(ends.step_row());
  sqlite3_stmt* const row = ends.handle();
  if (sqlite3_column_type(row, 0) == SQLITE_NULL) {
    read.none = true;
  } else if (sqlite3_column_type(row, 0) == SQLITE_TEXT &&
             sqlite3_column_type(row, 1) == SQLITE_TEXT) {
    // Another kind of value sorts apart from the texts: the walk is then
    // left unbounded.
    read.sql = " AND p.payment_timestamp >= ? AND p.payment_timestamp <= ?";
    QS_ASSIGN_OR_RETURN(std::string first, ends.get_text(0));
    QS_ASSIGN_OR_RETURN(std::string last, ends.get_text(1));
    read.params = {std::move(first), std::move(last)};
  }
  return read;
}

// Where a page at `offset` of the unsearched register starts: the newest
// stored date on or before which it lies, and its offset among the payments
// of that date and older.
struct DaySeek {
  std::string date;
  int64_t offset = 0;
};

// Steps `rows` (ordered newest first when `from_newest`, else oldest first,
// a count of payments in column `count_column`) to the row that holds the
// payment at `offset` of `total`, newest first. Returns how many payments
// are newer than that row's, or nothing when the rows do not reach it.
Result<std::optional<int64_t>> step_to(db::Statement& rows, int count_column, int64_t offset,
                                       int64_t total, bool from_newest) {
  int64_t passed = 0;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, rows.step());
    if (!has_row) return std::optional<int64_t>();
    QS_ASSIGN_OR_RETURN(const int64_t count, rows.get_int(count_column));
    const int64_t newer = from_newest ? passed : total - passed - count;
    if (newer <= offset && offset < newer + count) return std::optional<int64_t>(newer);
    passed += count;
  }
}

// Finds the day that holds the payment at `offset` of `total` under the
// filter's method and date bounds, from whichever end of the register is
// nearer, so that the page starts its walk of the date index on that day
// instead of reading every payment before it. It walks the month figures
// (with the days of the range's end months), then the days of the one month
// that holds the offset: a few hundred rows at most, however deep the page.
// Nothing when the figures do not reach `offset`: the page is then read the
// long way rather than wrongly.
Result<std::optional<DaySeek>> seek_day(const db::Connection& conn, const PaymentListFilter& filter,
                                        int64_t offset, int64_t total) {
  const bool from_newest = offset < total / 2;
  const std::string order = from_newest ? " DESC" : "";
  auto method = [&filter](db::FilteredQuery& part) { add_method_filter(part, filter); };
  db::FilteredQuery blocks =
      db::figures_in_range(kRegisterFigures, "SELECT m, d, SUM(payments_count) FROM (",
                           "payments_count", filter.start_date, filter.end_date, method);
  blocks.append(") GROUP BY m, d ORDER BY m" + order + ", d" + order);
  QS_ASSIGN_OR_RETURN(auto block_rows, blocks.prepare(conn));
  QS_ASSIGN_OR_RETURN(const auto block_newer, step_to(block_rows, 2, offset, total, from_newest));
  if (!block_newer) return std::optional<DaySeek>();
  DaySeek seek;
  QS_ASSIGN_OR_RETURN(const auto day, block_rows.get_optional_text(1));
  if (day) {
    seek.date = *day;
    seek.offset = offset - *block_newer;
    return std::optional<DaySeek>(std::move(seek));
  }
  // A whole month: its days, under the method alone.
  QS_ASSIGN_OR_RETURN(const std::string month, block_rows.get_text(0));
  QS_ASSIGN_OR_RETURN(const int64_t in_month, block_rows.get_int(2));
  db::FilteredQuery days(
      "SELECT payment_date, SUM(payments_count) FROM payment_day_totals p WHERE 1=1");
  db::add_month_of_days(days, kRegisterFigures, month);
  method(days);
  days.append(" GROUP BY payment_date ORDER BY payment_date" + order);
  QS_ASSIGN_OR_RETURN(auto day_rows, days.prepare(conn));
  QS_ASSIGN_OR_RETURN(const auto day_newer,
                      step_to(day_rows, 1, offset - *block_newer, in_month, from_newest));
  if (!day_newer) return std::optional<DaySeek>();
  QS_TRY(day_rows.read_text(0, seek.date));
  seek.offset = offset - *block_newer - *day_newer;
  return std::optional<DaySeek>(std::move(seek));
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
      conn,
      "SELECT grand_total, IFNULL(amount_paid, 0), customer_id, IFNULL(status, 'RECEIVED') "
      "FROM orders WHERE id = ?",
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
      conn, "SELECT order_id, amount, IFNULL(is_void, 0) FROM payments WHERE id = ?", payment_id);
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
      "recorded_by_name, IFNULL(p.is_void, 0), COALESCE(v.name, '') AS voided_by_name, "
      "p.voided_at, "
      "p.void_reason FROM payments p LEFT JOIN users u ON p.recorded_by = u.id LEFT JOIN users v "
      "ON p.voided_by = v.id WHERE p.order_id = ? ORDER BY p.payment_timestamp ASC",
      order_id);
}

Status for_each_payment(const db::Connection& conn, const PaymentListFilter& filter,
                        const std::function<Status(const PaymentListRow&)>& take) {
  // The names of customers and users are looked up by id rather than
  // joined: a payment's customer is a random row of its table, and the join
  // took a tenth of the call over the whole register. The rows carry empty
  // texts in those columns, and the ids after the record's own columns.
  QS_ASSIGN_OR_RETURN(auto customers,
                      NameLookup::prepare(conn, "SELECT name FROM customers WHERE id = ?"));
  QS_ASSIGN_OR_RETURN(auto users, NameLookup::prepare(conn, "SELECT name FROM users WHERE id = ?"));
  QS_ASSIGN_OR_RETURN(const RegisterWhere where, register_where(conn, filter));
  QS_ASSIGN_OR_RETURN(RegisterRead read, register_read(conn, filter, where));
  if (read.none) return Status::Ok();
  const bool matches_by_id = read.by_id && where.matches;
  // The payments come in the register's order from its timestamp index, or
  // by id (rowid lookups past every index) and sorted when they are few.
  // Payments read by id are the search's matches, so its own piece goes.
  const std::string sql =
      "SELECT p.id, p.order_id, o.order_number, '' AS customer_name, "
      "p.payment_date, p.payment_timestamp, p.amount, p.payment_method, "
      "p.reference_number, p.notes, '' AS recorded_by_name, IFNULL(p.is_void, 0), '' AS "
      "voided_by_name, p.voided_at, p.void_reason, p.customer_id, p.recorded_by, "
      "p.voided_by FROM payments p " +
      std::string(read.by_id ? "NOT INDEXED" : "INDEXED BY idx_payments_newest") +
      " CROSS JOIN orders o ON p.order_id = o.id WHERE 1=1" + read.sql +
      (matches_by_id ? where.others_sql : where.sql()) +
      " ORDER BY p.payment_timestamp DESC, p.id DESC";
  std::vector<std::string> params = std::move(read.params);
  const std::vector<std::string> filter_params =
      matches_by_id ? where.others_params : where.params();
  params.insert(params.end(), filter_params.begin(), filter_params.end());
  constexpr int kIds = static_cast<int>(record_description<PaymentListRow>.fields.size());
  PaymentListRow row;
  QS_ASSIGN_OR_RETURN(auto stmt, db::prepare_bound(conn, sql, params));
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) return Status::Ok();
    QS_ASSIGN_OR_RETURN(const int64_t customer_id, stmt.get_int(kIds));
    QS_ASSIGN_OR_RETURN(const auto customer, customers.find(customer_id));
    if (!customer) continue;  // as the join with customers left it out
    QS_TRY(db::read_row(stmt, row));
    row.customer_name = *customer;
    QS_ASSIGN_OR_RETURN(const auto recorded_by, stmt.get_optional_int(kIds + 1));
    QS_ASSIGN_OR_RETURN(row.recorded_by_name, users.name_or(recorded_by, "Unknown"));
    QS_ASSIGN_OR_RETURN(const auto voided_by, stmt.get_optional_int(kIds + 2));
    QS_ASSIGN_OR_RETURN(row.voided_by_name, users.name_or(voided_by, ""));
    QS_TRY(take(row));
  }
}

Result<PaymentListPage> list_payments_page(const db::Connection& conn,
                                           const PaymentListFilter& filter, int64_t limit,
                                           int64_t offset) {
  QS_TRY(check_page_window(limit, offset));
  QS_ASSIGN_OR_RETURN(const RegisterWhere where, register_where(conn, filter));
  const bool search = filter.search && !filter.search->empty();
  const bool dated = (filter.start_date && !filter.start_date->empty()) ||
                     (filter.end_date && !filter.end_date->empty());
  PaymentListPage page;
  // Foreign keys hold every payment to an existing order and customer, so
  // the figures count the payments alone. Without a search they are read
  // from the sums kept per method, or per month, day and method for a date
  // range (db/maintained_figures.h), which carry the filter's columns under
  // the same names. A search found through the indexes with no other filter
  // takes its matching customers' figures and counts the few other
  // payments; any other search counts the matching payments themselves.
  auto prepare_totals = [&]() -> Result<db::Statement> {
    if (!search) {
      constexpr std::string_view kSums =
          "SELECT COALESCE(SUM(payments_count), 0), COALESCE(SUM(valid_cents), 0) FROM ";
      db::FilteredQuery sums(std::string(kSums) + "payment_method_totals p WHERE 1=1");
      if (dated) {
        // A range reads its whole months and the days of its end months.
        sums = db::figures_in_range(
            kRegisterFigures, std::string(kSums) + "(", "payments_count, valid_cents",
            filter.start_date, filter.end_date,
            [&filter](db::FilteredQuery& part) { add_method_filter(part, filter); });
        sums.append(")");
      } else {
        add_method_filter(sums, filter);
      }
      return sums.prepare(conn);
    } else if (where.matches && !where.narrowed_further()) {
      page.total = where.matches->customer_payments;
      page.total_cents = where.matches->customer_valid_cents;
      return db::prepare_bound(conn,
                               "SELECT COUNT(*), COALESCE(SUM(CASE WHEN p.is_void = 0 THEN "
                               "p.amount END), 0) FROM payments p WHERE p.id IN (SELECT value "
                               "FROM json_each(?))",
                               {where.matches->others});
    } else {
      return db::prepare_bound(conn,
                               std::string("SELECT COUNT(*), COALESCE(SUM(CASE WHEN p.is_void = 0 "
                                           "THEN p.amount END), 0) FROM payments p") +
                                   (where.matches ? "" : " JOIN orders o ON p.order_id = o.id") +
                                   " WHERE 1=1" + where.sql(),
                               where.params());
    }
  };
  QS_ASSIGN_OR_RETURN(auto totals, prepare_totals());
  {
    QS_TRY(totals.step_row());
    QS_ASSIGN_OR_RETURN(const int64_t count, totals.get_int(0));
    QS_ASSIGN_OR_RETURN(const int64_t cents, totals.get_int(1));
    QS_ASSIGN_OR_RETURN(page.total, add_money(page.total, count));
    QS_ASSIGN_OR_RETURN(page.total_cents, add_money(page.total_cents, cents));
  }
  // The count is the filter's: past it the page is empty, and a filter that
  // finds few payments would otherwise walk the register for them.
  if (page.total <= offset) return page;
  std::string paged_sql = where.sql();
  std::vector<std::string> paged_params = where.params();
  bool by_id = false;
  if (!search && offset > 0) {
    QS_ASSIGN_OR_RETURN(auto seek, seek_day(conn, filter, offset, page.total));
    if (seek) {
      paged_sql += " AND p.payment_date <= ?";
      paged_params.push_back(std::move(seek->date));
      offset = seek->offset;
    }
  } else if (where.matches &&
             where.matches->customer_payments + where.matches->other_count <= kMostReadById) {
    // Few enough to read by id: the matching customers' payments with the
    // others, under the filter's other conditions.
    QS_ASSIGN_OR_RETURN(const auto ids, matching_ids(conn, where, 2 * kMostReadById));
    if (ids) {
      paged_sql = " AND p.id IN (SELECT value FROM json_each(?))" + where.others_sql;
      paged_params = where.others_params;
      paged_params.insert(paged_params.begin(), *ids);
      by_id = true;
    }
  }
  // The date index, named, unless the page reads its payments by id: with
  // the shop's statistics SQLite would rather walk every customer's payments
  // and sort the whole register for a page.
  QS_ASSIGN_OR_RETURN(
      auto stmt,
      db::prepare_bound(
          conn,
          std::string(
              "SELECT p.id, p.order_id, o.order_number, c.name, p.payment_date, "
              "p.payment_timestamp, p.amount, p.payment_method, p.reference_number, "
              "p.notes, COALESCE(u.name, 'Unknown'), IFNULL(p.is_void, 0), COALESCE(v.name, ''), "
              "p.voided_at, p.void_reason FROM payments p ") +
              (by_id ? "" : "INDEXED BY idx_payments_date ") +
              "JOIN orders o ON p.order_id = o.id JOIN customers c ON p.customer_id = c.id LEFT "
              "JOIN users u ON p.recorded_by = u.id LEFT JOIN users v ON p.voided_by = v.id "
              "WHERE 1=1" +
              paged_sql +
              " ORDER BY p.payment_date DESC, p.payment_timestamp DESC, p.id DESC "
              "LIMIT ? OFFSET ?",
          paged_params));
  const int next = static_cast<int>(paged_params.size());
  QS_TRY(stmt.bind(next + 1, limit));
  QS_TRY(stmt.bind(next + 2, offset));
  QS_ASSIGN_OR_RETURN(page.rows,
                      db::collect_rows<PaymentListRow>(stmt, static_cast<size_t>(limit)));
  return page;
}

}  // namespace qs::orders
