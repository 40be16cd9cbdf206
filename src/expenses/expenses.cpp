/*
 * Runs the SQL behind the expense screens on the connection passed in. The two expense writers
 * check their input first, then change the expense row, then write its audit row under the same
 * timestamp. They neither commit nor roll back: an error can come back after the row has changed,
 * so the caller has to roll back on failure. The listing builds one statement from the filters
 * that are present and hands its rows on one by one, so its memory does not grow with the list.
 */
#include "expenses/expenses.h"

#include <cassert>

#include "core/clock.h"
#include "core/roles.h"
#include "core/stored_values.h"
#include "core/utf8.h"
#include "db/audit_log.h"
#include "db/filtered_query.h"
#include "db/query_value.h"
#include "db/rows.h"
#include "users/accounts.h"

namespace qs::expenses {

Result<std::vector<ExpenseCategory>> get_expense_categories(const db::Connection& conn) {
  return db::query_rows<ExpenseCategory>(
      conn, "SELECT id, name, is_active FROM expense_categories WHERE is_active = 1 ORDER BY name");
}

// `trimmed` only views into `name`, so it must be used before the caller's string goes. A name of
// blanks alone trims to nothing and is refused before the insert.
Result<int64_t> create_expense_category(db::Connection& conn, const std::string& name) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  const std::string_view trimmed = trim_unicode_whitespace(name);
  if (trimmed.empty()) return Error{kEmptyCategoryNameText};
  QS_TRY(db::execute(conn, "INSERT INTO expense_categories (name, is_active) VALUES (?1, 1)",
                     trimmed));
  return conn.last_insert_rowid();
}

Status create_expense(db::Connection& conn, const NewExpense& e) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  // Amounts are whole cents: 0 and -500 are refused, 1 (one cent) is the least that passes.
  if (e.amount < 1) return Error{kAmountNotPositiveText};
  QS_TRY(check_stored_amount("expenses", "amount", e.amount));
  QS_TRY(check_stored_date("expenses", "expense_date", e.expense_date));
  // Read once, so that created_at, updated_at (both ?9) and the audit row carry the same instant.
  const std::string now = format_rfc3339_utc(now_utc());
  QS_TRY(db::execute(conn,
                     "INSERT INTO expenses (expense_date, category_id, description, amount, "
                     "payment_method, reference, notes, is_void, created_by, created_at, "
                     "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, ?9, ?9)",
                     e.expense_date, e.category_id, e.description, e.amount, e.payment_method,
                     e.reference, e.notes, e.created_by, now));
  // Taken before the audit row is written: that is an insert on the same connection and would
  // replace the last row id.
  const int64_t id = conn.last_insert_rowid();
  return db::write_audit_text_row(conn, "CREATE_EXPENSE", "Expense", id, e.created_by,
                                  "Recorded expense of amount " + std::to_string(e.amount) +
                                      " for category id " + std::to_string(e.category_id),
                                  now);
}

// The search uses instr, so % and _ are ordinary characters. A NULL description, category name or
// reference makes its own test NULL, which neither matches nor hinders a match in the other two.
Status for_each_expense(const db::Connection& conn, const ExpenseFilter& filter,
                        const db::RowTake<Expense>& take) {
  // The columns stand in the order of Expense's fields. The LEFT JOINs keep an expense without a
  // category or a voiding user, and WHERE 1=1 lets each filter begin with AND.
  db::FilteredQuery q(
      "SELECT e.id, e.expense_date, e.category_id, ec.name, e.description, e.amount, "
      "e.payment_method, e.reference, e.notes, IFNULL(e.is_void, 0), e.voided_by, vu.name, "
      "e.voided_at, "
      "e.void_reason, e.created_by, cu.name, e.created_at, e.updated_at "
      "FROM expenses e LEFT JOIN expense_categories ec ON e.category_id = ec.id "
      "LEFT JOIN users vu ON e.voided_by = vu.id LEFT JOIN users cu ON e.created_by = cu.id "
      "WHERE 1=1");
  // Dates are compared as text, which is date order only while both sides have the stored form:
  // "2026-3-5" would sort after "2026-12-01".
  q.text_filter(" AND e.expense_date >= ?", filter.start_date);
  q.text_filter(" AND e.expense_date <= ?", filter.end_date);
  q.int_filter(" AND e.category_id = ?", filter.category_id);
  // One parameter for the three fields, as the query binds each filter once.
  q.text_filter(
      " AND EXISTS (SELECT 1 FROM (SELECT lower(?) AS n) WHERE instr(lower(e.description), n) > "
      "0 OR instr(lower(ec.name), n) > 0 OR instr(lower(e.reference), n) > 0)",
      filter.search);
  q.append(" ORDER BY e.expense_date DESC, e.id DESC");
  return db::for_each_filtered_row<Expense>(conn, q, take);
}

Status void_expense(db::Connection& conn, int64_t expense_id, int64_t voided_by,
                    const std::string& reason) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  const std::string trimmed(trim_unicode_whitespace(reason));
  if (trimmed.empty()) return Error{kVoidReasonRequiredText};
  const Result<std::string> role = users::role_of(conn, voided_by);
  if (!role.ok()) return Error{kUserVerificationFailedText};
  if (!users::is_admin_role(*role)) return Error{kNotAdministratorText};
  // A NULL is_void counts as not void. A missing row and a failed read both end in the not-found
  // text.
  const Result<int64_t> is_void =
      db::query_int(conn, "SELECT IFNULL(is_void, 0) FROM expenses WHERE id = ?1", expense_id);
  if (!is_void.ok()) return Error{kExpenseNotFoundText};
  if (*is_void == 1) return Error{kAlreadyVoidedText};

  const std::string now = format_rfc3339_utc(now_utc());
  // Only the void's own fields and updated_at change; the amount and the other entered values stay
  // as recorded.
  QS_TRY(db::execute(conn,
                     "UPDATE expenses SET is_void = 1, voided_by = ?1, voided_at = ?2, "
                     "void_reason = ?3, updated_at = ?2 WHERE id = ?4",
                     voided_by, now, trimmed, expense_id));
  return db::write_audit_text_row(
      conn, "VOID_EXPENSE", "Expense", expense_id, voided_by,
      "Voided expense record #" + std::to_string(expense_id) + ". Reason: " + trimmed, now);
}

}  // namespace qs::expenses
