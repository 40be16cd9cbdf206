// The order money calculation: from an order's subtotal and pricing choices
// to its surcharge, discount, taxable base, tax and grand total, in cents and
// basis points (10000 = 100 %), every division truncating toward zero.
//
// Thread safety: pure; callable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"

namespace qs::orders {

// The surcharge type assumed when an input does not name one.
inline std::string default_percent_type() { return "PERCENT"; }

struct OrderCalculationInput {
  int64_t subtotal_cents = 0;
  // "FIXED" makes the surcharge figure an amount in cents; any other text a rate.
  std::string surcharge_type = default_percent_type();
  int64_t surcharge_basis_points = 0;
  // Used in place of surcharge_basis_points whenever it is not 0.
  int64_t surcharge_value = 0;
  // "PERCENT" makes discount_value a rate; any other text an amount in cents.
  std::string discount_type;
  int64_t discount_value = 0;
  int64_t delivery_charge_cents = 0;
  int64_t tax_rate_basis_points = 0;
  bool tax_enabled = false;
};

struct OrderFinancials {
  int64_t subtotal_cents = 0;
  int64_t surcharge_cents = 0;
  int64_t pre_discount_cents = 0;
  // As computed: a "PERCENT" discount is not capped to the pre-discount amount.
  int64_t discount_cents = 0;
  // Pre-discount minus discount, never below 0.
  int64_t taxable_base_cents = 0;
  int64_t delivery_charge_cents = 0;
  // Charged on taxable base plus delivery charge.
  int64_t tax_cents = 0;
  int64_t grand_total_cents = 0;

  bool operator==(const OrderFinancials&) const = default;
};

inline constexpr const char* kAmountsTooLargeText = "The order amounts are too large to calculate";

// Computes the figures. Fails only with kAmountsTooLargeText, when a sum or
// an amount-times-rate product leaves the signed 64-bit range; every input
// within range gives the exact figures of the steps.
Result<OrderFinancials> calculate_financials(const OrderCalculationInput& input);

}  // namespace qs::orders
