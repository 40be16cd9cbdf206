// The customers who owe money: opening balance and unpaid orders.
//
// Thread safety: uses only the connection passed in; writers rely on the caller's transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::orders {

struct OutstandingCustomer {
  int64_t customer_id = 0;
  std::string customer_code;
  std::string name;
  std::string mobile;
  int64_t opening_balance_cents = 0;
  int64_t order_outstanding_cents = 0;  // over the non-cancelled orders
  int64_t total_outstanding_cents = 0;
};
constexpr auto describe_record(std::type_identity<OutstandingCustomer>) {
  using R = OutstandingCustomer;
  return record<R>("OutstandingCustomer", field<&R::customer_id>("customer_id"),
                   field<&R::customer_code>("customer_code"), field<&R::name>("name"),
                   field<&R::mobile>("mobile"),
                   field<&R::opening_balance_cents>("opening_balance_cents"),
                   field<&R::order_outstanding_cents>("order_outstanding_cents"),
                   field<&R::total_outstanding_cents>("total_outstanding_cents"));
}

// Every customer (walk-in and inactive included) whose opening balance or
// order outstanding, each taken alone, is above 0; by name.
Result<std::vector<OutstandingCustomer>> get_outstanding(db::Connection& conn);

}  // namespace qs::orders
