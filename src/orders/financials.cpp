/*
 * Works out an order's figures in checked 64-bit steps and, as a separate call, holds them to the
 * bound for stored amounts. Each step feeds the next: surcharge on the subtotal, discount on their
 * sum, tax on the rest plus delivery. A step that overflows ends the calculation with no figures,
 * which calculate_financials() turns into its error.
 */
#include "orders/financials.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/checked_math.h"
#include "core/stored_values.h"

namespace qs::orders {
namespace {

// Example: subtotal 10000 with a 2000 basis point surcharge gives 12000; a "PERCENT" discount of
// 1000 takes 1200 and leaves 10800; delivery of 500 makes the tax base 11300; tax at 500 basis
// points is 565, so the grand total is 11865.
std::optional<OrderFinancials> compute(const OrderCalculationInput& in) {
  OrderFinancials out;
  out.subtotal_cents = in.subtotal_cents;
  out.delivery_charge_cents = in.delivery_charge_cents;

  const int64_t surcharge_figure =
      in.surcharge_value != 0 ? in.surcharge_value : in.surcharge_basis_points;
  if (in.surcharge_type == "FIXED") {
    out.surcharge_cents = surcharge_figure;
  } else {
    auto surcharge = checked_apply_rate(in.subtotal_cents, surcharge_figure);
    if (!surcharge) return std::nullopt;
    out.surcharge_cents = *surcharge;
  }

  auto pre_discount = checked_add(in.subtotal_cents, out.surcharge_cents);
  if (!pre_discount) return std::nullopt;
  out.pre_discount_cents = *pre_discount;

  if (in.discount_type == "PERCENT") {
    auto discount = checked_apply_rate(in.discount_value, out.pre_discount_cents);
    if (!discount) return std::nullopt;
    out.discount_cents = *discount;
  } else {
    // A fixed discount stops at the pre-discount amount: 1500 off 1200 is recorded as 1200.
    out.discount_cents = std::min(out.pre_discount_cents, in.discount_value);
  }

  auto taxable = checked_sub(out.pre_discount_cents, out.discount_cents);
  if (!taxable) return std::nullopt;
  // A rate above 10000 takes more than the whole: 12000 on 1000 gives a discount of 1200 and a
  // difference of -200, raised to 0 here.
  out.taxable_base_cents = std::max<int64_t>(*taxable, 0);

  // Delivery joins after the discount, so it is taxed but not discounted.
  auto tax_base = checked_add(out.taxable_base_cents, in.delivery_charge_cents);
  if (!tax_base) return std::nullopt;
  if (in.tax_enabled) {
    auto tax = checked_apply_rate(*tax_base, in.tax_rate_basis_points);
    if (!tax) return std::nullopt;
    out.tax_cents = *tax;
  }

  auto grand_total = checked_add(*tax_base, out.tax_cents);
  if (!grand_total) return std::nullopt;
  out.grand_total_cents = *grand_total;
  return out;
}

}  // namespace

Result<OrderFinancials> calculate_financials(const OrderCalculationInput& input) {
  if (auto figures = compute(input)) return *figures;
  return Error{kAmountsTooLargeText};
}

Status check_stored_figures(const OrderCalculationInput& input, const OrderFinancials& figures) {
  // Both surcharge inputs are held to the bound under one column name, since either can be the
  // figure compute() used.
  const std::pair<const char*, int64_t> stored[] = {
      {"subtotal", figures.subtotal_cents},
      {"priority_surcharge_pct", input.surcharge_value},
      {"priority_surcharge_pct", input.surcharge_basis_points},
      {"priority_surcharge_amount", figures.surcharge_cents},
      {"discount_value", input.discount_value},
      {"discount_amount", figures.discount_cents},
      {"tax_rate", input.tax_rate_basis_points},
      {"tax_amount", figures.tax_cents},
      {"delivery_charge", figures.delivery_charge_cents},
      {"grand_total", figures.grand_total_cents},
  };
  for (const auto& [column, value] : stored) QS_TRY(check_stored_amount("orders", column, value));
  return Status::Ok();
}

}  // namespace qs::orders
