/*
 * Writes customer rows and their opening balance transactions, and deletes or deactivates
 * customers. save_customer first looks for the same mobile on another customer, then either
 * updates the row or goes through insert_customer and insert_opening_balance. The CSV import calls
 * these two helpers as well, after a lookup of its own. delete_customer counts the customer's
 * orders to choose between deactivating and deleting.
 */
#include "customers/customer_changes.h"

#include <cassert>

#include "core/clock.h"
#include "core/stored_values.h"
#include "db/query_value.h"
#include "db/sequences.h"

namespace qs::customers {
namespace {

// Replaces an absent type only; an empty string is stored as it is.
std::string type_or_regular(const std::optional<std::string>& type) {
  return type.value_or("Regular");
}

}  // namespace

// Does not look for a duplicate mobile: both callers do so before they get here. It also ignores
// fields.opening_balance_cents, which the caller writes once it has the new id.
Result<NewCustomer> insert_customer(db::Connection& conn, const SaveCustomerInput& fields,
                                    const std::string& now) {
  QS_ASSIGN_OR_RETURN(std::string code, db::next_sequence_number(conn, "CUSTOMER"));
  QS_TRY(db::execute(conn,
                     "INSERT INTO customers (customer_code, name, mobile, alternate_mobile, email, "
                     "address, area, customer_type, notes, is_active, created_at, updated_at) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)",
                     code, fields.name, fields.mobile, fields.alternate_mobile, fields.email,
                     fields.address, fields.area, type_or_regular(fields.customer_type),
                     fields.notes, now, now));
  // The id must be read before the connection inserts anything else, such as the opening balance
  // row.
  return NewCustomer{conn.last_insert_rowid(), std::move(code)};
}

Status insert_opening_balance(db::Connection& conn, int64_t customer_id, int64_t amount_cents,
                              std::string_view notes, int64_t created_by, const std::string& today,
                              const std::string& now) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  QS_TRY(check_stored_amount("customer_account_transactions", "amount", amount_cents));
  // The sign is stored as given: the ledger shows 5000 as a debit of 5000 and -5000 as a credit of
  // 5000.
  QS_TRY(db::execute(conn,
                     "INSERT INTO customer_account_transactions (customer_id, transaction_type, "
                     "amount, reference, notes, transaction_date, created_by, created_at) VALUES "
                     "(?, 'OPENING_BALANCE', ?, 'Opening Balance', ?, ?, ?, ?)",
                     customer_id, amount_cents, notes, today, created_by, now));
  return Status::Ok();
}

Result<SaveCustomerResult> save_customer(db::Connection& conn, const SaveCustomerInput& input) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  // One clock reading gives both the timestamp and the local date below, so the two describe the
  // same instant.
  const SystemTime at = now_utc();
  const std::string now = format_rfc3339_utc(at);
  // An edited customer is left out of its own duplicate count; for a new one, -1 takes the place
  // of the id.
  QS_ASSIGN_OR_RETURN(const int64_t same_mobile,
                      db::query_int(conn,
                                    "SELECT COUNT(*) FROM customers WHERE mobile = ? AND id != ? "
                                    "AND is_system = 0",
                                    input.mobile, input.id.value_or(-1)));
  SaveCustomerResult result;
  result.duplicate_mobile_warning = same_mobile > 0;
  // Returns before any write, with the id still -1 and the code empty, which is how a caller tells
  // a refusal from a save made despite the warning.
  if (result.duplicate_mobile_warning && !input.ignore_duplicate_mobile.value_or(false)) {
    return result;
  }

  if (input.id) {
    // An UPDATE that matches no row is no error in SQL, so an unknown id shows up only in the
    // SELECT that follows. input.opening_balance_cents is not used on this path.
    QS_TRY(db::execute(conn,
                       "UPDATE customers SET name=?, mobile=?, alternate_mobile=?, email=?, "
                       "address=?, area=?, customer_type=?, notes=?, updated_at=? WHERE id=?",
                       input.name, input.mobile, input.alternate_mobile, input.email, input.address,
                       input.area, type_or_regular(input.customer_type), input.notes, now,
                       *input.id));
    QS_ASSIGN_OR_RETURN(
        result.customer_code,
        db::query_text(conn, "SELECT customer_code FROM customers WHERE id=?", *input.id));
    result.id = *input.id;
    return result;
  }

  QS_ASSIGN_OR_RETURN(NewCustomer created, insert_customer(conn, input, now));
  const int64_t opening = input.opening_balance_cents.value_or(0);
  if (opening != 0) {
    // The customer row is already inserted here, so an amount refused by check_stored_amount
    // leaves it for the caller to roll back.
    QS_TRY(insert_opening_balance(conn, created.id, opening, "Migrated opening balance",
                                  input.created_by.value_or(1), local_date(at), now));
  }
  result.id = created.id;
  result.customer_code = std::move(created.customer_code);
  return result;
}

Status delete_customer(db::Connection& conn, int64_t customer_id) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  // Also serves as the existence check: an unknown id fails here, before the order count could
  // read 0 for it. A null flag counts as not system.
  QS_ASSIGN_OR_RETURN(
      const int64_t is_system,
      db::query_int(conn, "SELECT IFNULL(is_system, 0) FROM customers WHERE id = ?", customer_id));
  if (is_system != 0) return Error{kSystemCustomerText};
  QS_ASSIGN_OR_RETURN(
      const int64_t orders,
      db::query_int(conn, "SELECT COUNT(*) FROM orders WHERE customer_id = ?", customer_id));
  if (orders > 0) {
    // The account transactions stay, since the opening balance is summed from them on every read.
    QS_TRY(db::execute(conn, "UPDATE customers SET is_active = 0, updated_at = ? WHERE id = ?",
                       format_rfc3339_utc(now_utc()), customer_id));
    return Status::Ok();
  }
  QS_TRY(db::execute(conn, "DELETE FROM customer_account_transactions WHERE customer_id = ?",
                     customer_id));
  QS_TRY(db::execute(conn, "DELETE FROM customers WHERE id = ?", customer_id));
  return Status::Ok();
}

}  // namespace qs::customers
