// Creating, editing and deleting customers.
//
// Both functions run inside the caller's transaction and never begin one:
// a failure returned part-way leaves writes that the caller rolls back.
//
// Thread safety: they use only the connection passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::customers {

struct SaveCustomerInput {
  std::optional<int64_t> id;  // absent: a new customer
  std::string name;
  std::string mobile;
  std::optional<std::string> alternate_mobile;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::optional<std::string> area;
  std::optional<std::string> customer_type;  // absent: "Regular"
  std::optional<std::string> notes;
  std::optional<int64_t> opening_balance_cents;  // a new customer's only
  std::optional<bool> ignore_duplicate_mobile;   // absent: false
  std::optional<int64_t> created_by;             // absent: user 1
};
constexpr auto describe_record(std::type_identity<SaveCustomerInput>) {
  using R = SaveCustomerInput;
  return record<R>("SaveCustomerInput", field<&R::id>("id"), field<&R::name>("name"),
                   field<&R::mobile>("mobile"), field<&R::alternate_mobile>("alternate_mobile"),
                   field<&R::email>("email"), field<&R::address>("address"),
                   field<&R::area>("area"), field<&R::customer_type>("customer_type"),
                   field<&R::notes>("notes"),
                   field<&R::opening_balance_cents>("opening_balance_cents"),
                   field<&R::ignore_duplicate_mobile>("ignore_duplicate_mobile"),
                   field<&R::created_by>("created_by"));
}

struct SaveCustomerResult {
  int64_t id = -1;            // -1: refused as a duplicate
  std::string customer_code;  // empty when refused
  bool duplicate_mobile_warning = false;
};
constexpr auto describe_record(std::type_identity<SaveCustomerResult>) {
  using R = SaveCustomerResult;
  return record<R>("SaveCustomerResult", field<&R::id>("id"),
                   field<&R::customer_code>("customer_code"),
                   field<&R::duplicate_mobile_warning>("duplicate_mobile_warning"));
}

inline constexpr const char* kSystemCustomerText = "System default customer cannot be deleted.";

// Creates (no id) or updates (id) a customer. Another non-system customer
// with exactly the same mobile refuses the save with id -1 and the warning
// set, writing nothing, unless ignore_duplicate_mobile is true; the warning
// then stays set on the saved result.
//
// A new customer takes the next "CUST-" code and, when opening_balance_cents
// is given and not 0, one OPENING_BALANCE account transaction made by
// created_by. An update replaces the editable fields only (never the code,
// flags, creation time or transactions). Fails with the database's text;
// "Query returned no rows" for an id that names no customer.
Result<SaveCustomerResult> save_customer(db::Connection& conn, const SaveCustomerInput& input);

// Deletes a customer without orders together with its account transactions;
// a customer with any order (cancelled ones too) is only deactivated. Fails
// with kSystemCustomerText for the walk-in customer and with "Query returned
// no rows" for an id that names no customer.
Status delete_customer(db::Connection& conn, int64_t customer_id);

// Inserts a new customer with the next "CUST-" code, active, with the given
// fields (alternate_mobile and notes may be absent); returns its id and code.
struct NewCustomer {
  int64_t id = 0;
  std::string customer_code;
};
Result<NewCustomer> insert_customer(db::Connection& conn, const SaveCustomerInput& fields,
                                    const std::string& now);

// Writes one OPENING_BALANCE account transaction of `amount_cents` dated
// `today`, with the reference "Opening Balance" and the given notes. Fails
// with check_stored_amount's text (core/stored_values.h) for an amount
// beyond the bound of stored amounts, writing nothing.
Status insert_opening_balance(db::Connection& conn, int64_t customer_id, int64_t amount_cents,
                              std::string_view notes, int64_t created_by, const std::string& today,
                              const std::string& now);

}  // namespace qs::customers
