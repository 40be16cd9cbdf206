// The order money calculation: from an order's subtotal and pricing choices
// to its surcharge, discount, taxable base, tax and grand total, in cents and
// basis points (10000 = 100 %), every division truncating toward zero.
//
// Thread safety: pure; callable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/money.h"
#include "core/record.h"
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
// The three surcharge fields default to "PERCENT", 0 and 0 when missing.
constexpr auto describe_record(std::type_identity<OrderCalculationInput>) {
  using R = OrderCalculationInput;
  return record<R>("OrderCalculationInput", field<&R::subtotal_cents>("subtotal_cents"),
                   field<&R::surcharge_type>("surcharge_type").defaulted(),
                   field<&R::surcharge_basis_points>("surcharge_basis_points").defaulted(),
                   field<&R::surcharge_value>("surcharge_value").defaulted(),
                   field<&R::discount_type>("discount_type"),
                   field<&R::discount_value>("discount_value"),
                   field<&R::delivery_charge_cents>("delivery_charge_cents"),
                   field<&R::tax_rate_basis_points>("tax_rate_basis_points"),
                   field<&R::tax_enabled>("tax_enabled"));
}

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
constexpr auto describe_record(std::type_identity<OrderFinancials>) {
  using R = OrderFinancials;
  return record<R>("OrderFinancials", field<&R::subtotal_cents>("subtotal_cents"),
                   field<&R::surcharge_cents>("surcharge_cents"),
                   field<&R::pre_discount_cents>("pre_discount_cents"),
                   field<&R::discount_cents>("discount_cents"),
                   field<&R::taxable_base_cents>("taxable_base_cents"),
                   field<&R::delivery_charge_cents>("delivery_charge_cents"),
                   field<&R::tax_cents>("tax_cents"),
                   field<&R::grand_total_cents>("grand_total_cents"));
}

// Computes the figures. Fails only with kAmountsTooLargeText, when a sum or
// an amount-times-rate product leaves the signed 64-bit range; every input
// within range gives the exact figures of the steps.
Result<OrderFinancials> calculate_financials(const OrderCalculationInput& input);

// Holds what an order stores of `input` and `figures` (its rates, discount
// value, delivery charge and every figure) to the bound of stored amounts;
// fails with check_stored_amount's text (core/stored_values.h) naming the
// first column beyond it.
Status check_stored_figures(const OrderCalculationInput& input, const OrderFinancials& figures);

}  // namespace qs::orders
