#include "orders/pricing_settings.h"

#include "db/settings.h"

namespace qs::orders {
namespace {

// A value out of its setting's range (one an earlier build stored) counts as
// unreadable: the default applies, and the start logged the value kept.
int64_t integer_setting(const db::Connection& conn, std::string_view key, int64_t fallback) {
  const std::string text = db::get_setting_or(conn, key, std::to_string(fallback));
  if (db::setting_out_of_range(key, text)) return fallback;
  return db::parse_setting_integer(text).value_or(fallback);
}

}  // namespace

PricingSettings read_pricing_settings(const db::Connection& conn) {
  PricingSettings s;
  s.tax_enabled = db::get_setting_or(conn, "tax_enabled", "true") == "true";
  s.tax_rate_basis_points = integer_setting(conn, "tax_rate", 500);
  s.surcharge_type = db::get_setting_or(conn, "surcharge_type", "PERCENT");
  s.express_surcharge = integer_setting(conn, "express_surcharge_pct", 5000);
  s.urgent_surcharge = integer_setting(conn, "urgent_surcharge_pct", 10000);
  s.default_delivery_charge_cents = integer_setting(conn, "default_delivery_charge", 500);
  s.currency_symbol = db::get_setting_or(conn, "currency_symbol", "AED");
  return s;
}

int64_t surcharge_for_priority(const PricingSettings& settings, std::string_view priority) {
  if (priority == "URGENT") return settings.urgent_surcharge;
  if (priority == "EXPRESS") return settings.express_surcharge;
  return 0;
}

}  // namespace qs::orders
