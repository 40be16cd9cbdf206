// The customer record as every customer read answers it, with its balances
// derived on every read (never stored), and the shared reads.
//
// Thread safety: the functions use only the connection passed in, which
// belongs to the calling thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::customers {

struct Customer {
  int64_t id = 0;
  std::string customer_code;
  std::string name;
  std::string mobile;
  std::optional<std::string> alternate_mobile;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::optional<std::string> area;
  std::string customer_type;
  std::optional<std::string> notes;
  bool is_system = false;
  bool is_active = true;
  // Sum of the customer's account transactions (opening balances).
  int64_t opening_balance_cents = 0;
  // Opening balance plus what the customer's non-cancelled orders still owe.
  int64_t outstanding_balance_cents = 0;
  std::string created_at;
};
constexpr auto describe_record(std::type_identity<Customer>) {
  using R = Customer;
  return record<R>("Customer", field<&R::id>("id"), field<&R::customer_code>("customer_code"),
                   field<&R::name>("name"), field<&R::mobile>("mobile"),
                   field<&R::alternate_mobile>("alternate_mobile"), field<&R::email>("email"),
                   field<&R::address>("address"), field<&R::area>("area"),
                   field<&R::customer_type>("customer_type"), field<&R::notes>("notes"),
                   field<&R::is_system>("is_system"), field<&R::is_active>("is_active"),
                   field<&R::opening_balance_cents>("opening_balance_cents"),
                   field<&R::outstanding_balance_cents>("outstanding_balance_cents"),
                   field<&R::created_at>("created_at"));
}

struct CustomerQuery {
  std::optional<std::string> search;  // matched with LIKE on name, mobile and code
  bool active_only = false;
  bool has_outstanding = false;
  std::optional<int64_t> limit;   // absent: 50
  std::optional<int64_t> offset;  // absent: 0
};

// Lists the non-system customers in name order (byte order, no second key)
// with their derived balances. The search text is used verbatim in a LIKE
// pattern ("%" and "_" act as wildcards); has_outstanding keeps customers
// whose order outstanding or whose opening balance, each on its own, is
// above 0. Returns the first database or row error; no partial list.
Result<std::vector<Customer>> query_customers(const db::Connection& conn,
                                              const CustomerQuery& query);

// One customer, the walk-in row included. Fails with "Query returned no
// rows" when no customer has the id.
Result<Customer> find_customer(const db::Connection& conn, int64_t id);

}  // namespace qs::customers
