// Expenses and their categories. An expense is never edited or deleted: a
// wrong one is voided by an administrator, with a reason, and stays listed
// as void. Categories are only ever added; none is ever deactivated.
//
// Writers run inside the caller's transaction (the command runner's BEGIN
// IMMEDIATE), so an expense is never written or voided without its audit
// row. Failures carry the texts below, else the database's text (e.g. the
// UNIQUE constraint of a category name that exists, the FOREIGN KEY
// constraint of an unknown category or user).
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"
#include "db/rows.h"

namespace qs::expenses {

// `is_active` is the stored 0 or 1.
struct ExpenseCategory {
  int64_t id = 0;
  std::string name;
  int64_t is_active = 1;
};
constexpr auto describe_record(std::type_identity<ExpenseCategory>) {
  using R = ExpenseCategory;
  return record<R>("ExpenseCategory", field<&R::id>("id"), field<&R::name>("name"),
                   field<&R::is_active>("is_active"));
}

// One expense of the list with its category's and its users' names; money in
// cents, `is_void` the stored 0 or 1.
struct Expense {
  int64_t id = 0;
  std::string expense_date;
  std::optional<int64_t> category_id;
  std::optional<std::string> category_name;
  std::optional<std::string> description;
  int64_t amount = 0;
  std::optional<std::string> payment_method;
  std::optional<std::string> reference;
  std::optional<std::string> notes;
  int64_t is_void = 0;
  std::optional<int64_t> voided_by;
  std::optional<std::string> voided_by_name;
  std::optional<std::string> voided_at;
  std::optional<std::string> void_reason;
  std::optional<int64_t> created_by;
  std::optional<std::string> created_by_name;
  std::string created_at;
  std::string updated_at;
};
constexpr auto describe_record(std::type_identity<Expense>) {
  using R = Expense;
  return record<R>("Expense", field<&R::id>("id"), field<&R::expense_date>("expense_date"),
                   field<&R::category_id>("category_id"), field<&R::category_name>("category_name"),
                   field<&R::description>("description"), field<&R::amount>("amount"),
                   field<&R::payment_method>("payment_method"), field<&R::reference>("reference"),
                   field<&R::notes>("notes"), field<&R::is_void>("is_void"),
                   field<&R::voided_by>("voided_by"), field<&R::voided_by_name>("voided_by_name"),
                   field<&R::voided_at>("voided_at"), field<&R::void_reason>("void_reason"),
                   field<&R::created_by>("created_by"),
                   field<&R::created_by_name>("created_by_name"),
                   field<&R::created_at>("created_at"), field<&R::updated_at>("updated_at"));
}

// A new expense, as the page and client terminals send it. The texts are
// stored as given (absent ones as NULL); the date is a business date text.
struct NewExpense {
  std::string expense_date;
  int64_t category_id = 0;
  std::optional<std::string> description;
  int64_t amount = 0;  // cents
  std::optional<std::string> payment_method;
  std::optional<std::string> reference;
  std::optional<std::string> notes;
  int64_t created_by = 0;
};
constexpr auto describe_record(std::type_identity<NewExpense>) {
  using R = NewExpense;
  return record<R>("Args", field<&R::expense_date>("expense_date"),
                   field<&R::category_id>("category_id"), field<&R::description>("description"),
                   field<&R::amount>("amount"), field<&R::payment_method>("payment_method"),
                   field<&R::reference>("reference"), field<&R::notes>("notes"),
                   field<&R::created_by>("created_by"));
}

// The filters of the list; an empty date or search counts as absent. The
// search keeps the expenses whose description, category name or reference
// holds it, letter case aside for ASCII letters (SQLite's lower()), as the
// expenses screen searches its list.
struct ExpenseFilter {
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<int64_t> category_id;
  std::optional<std::string> search;
};
// The filter's keys, written once for the list and its export, followed by
// `more` of R's own (R an ExpenseFilter or a record made from one).
template <class R>
constexpr auto expense_filter_record(auto... more) {
  return record<R>("Args", field<&R::start_date>("start_date"), field<&R::end_date>("end_date"),
                   field<&R::category_id>("category_id"), field<&R::search>("search"), more...);
}
constexpr auto describe_record(std::type_identity<ExpenseFilter>) {
  return expense_filter_record<ExpenseFilter>();
}

inline constexpr const char* kEmptyCategoryNameText = "Category name cannot be empty.";
inline constexpr const char* kAmountNotPositiveText = "Expense amount must be greater than zero.";
inline constexpr const char* kVoidReasonRequiredText =
    "Void reason is required and cannot be empty.";
inline constexpr const char* kUserVerificationFailedText = "User verification failed.";
inline constexpr const char* kNotAdministratorText =
    "Permission denied: Only Administrators can void expenses.";
inline constexpr const char* kExpenseNotFoundText = "Expense record not found.";
inline constexpr const char* kAlreadyVoidedText = "Expense record is already voided.";

// The active categories, by name in byte order.
Result<std::vector<ExpenseCategory>> get_expense_categories(const db::Connection& conn);

// Adds the category under its name without surrounding white space and
// returns its id. Fails with kEmptyCategoryNameText when nothing remains.
Result<int64_t> create_expense_category(db::Connection& conn, const std::string& name);

// Records the expense (not void, created and updated now) with the audit row
// CREATE_EXPENSE. Fails with kAmountNotPositiveText for an amount below 1,
// and with check_stored_amount's or check_stored_date's text
// (core/stored_values.h) for an amount or a date beyond their domains,
// before anything is written.
Status create_expense(db::Connection& conn, const NewExpense& expense);

// Hands `take` every expense, void ones included, dated within the
// filter's dates (both inclusive), of its category and found by its search,
// newest date first,
// then the higher id, as its statement steps: without a category the date
// index gives them in that order, one category's are sorted. Stops at the
// first failure, of `take` or of the reading, with its text.
Status for_each_expense(const db::Connection& conn, const ExpenseFilter& filter,
                        const db::RowTake<Expense>& take);

// Voids the expense with the reason (without surrounding white space) and
// writes the audit row VOID_EXPENSE. The checks run in this order, each with
// its text: the reason is empty (kVoidReasonRequiredText); the acting user's
// role cannot be read (kUserVerificationFailedText); the role is not the
// administrator's (users::is_admin_role; kNotAdministratorText), so a non-administrator learns
// nothing of the expense; the expense cannot be read (kExpenseNotFoundText); it is void already
// (kAlreadyVoidedText).
Status void_expense(db::Connection& conn, int64_t expense_id, int64_t voided_by,
                    const std::string& reason);

}  // namespace qs::expenses
