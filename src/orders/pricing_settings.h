// The pricing settings that order creation and the point-of-sale start data
// read. A missing or unreadable setting, or one out of its range
// (db::setting_out_of_range), never fails a command: its default applies.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.h"

namespace qs::orders {

struct PricingSettings {
  bool tax_enabled = true;
  int64_t tax_rate_basis_points = 500;
  std::string surcharge_type = "PERCENT";
  // Basis points, or cents when the surcharge type is "FIXED".
  int64_t express_surcharge = 5000;
  int64_t urgent_surcharge = 10000;
  int64_t default_delivery_charge_cents = 500;
  std::string currency_symbol = "AED";
};

PricingSettings read_pricing_settings(const db::Connection& conn);

// The surcharge figure that `priority` selects: urgent for exactly "URGENT",
// express for exactly "EXPRESS", else 0.
int64_t surcharge_for_priority(const PricingSettings& settings, std::string_view priority);

}  // namespace qs::orders
