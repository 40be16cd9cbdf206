// The customers who owe money: opening balance and unpaid orders.
//
// Thread safety: opens its own connection on `db_path`.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.h"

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

void to_json(nlohmann::ordered_json& j, const OutstandingCustomer& r);

// Every customer (walk-in and inactive included) whose opening balance or
// order outstanding, each taken alone, is above 0; by name.
Result<std::vector<OutstandingCustomer>> get_outstanding(const std::string& db_path);

}  // namespace qs::orders
