#include "orders/pricing_settings.h"

#include <charconv>

#include "db/settings.h"

namespace qs::orders {
namespace {

int64_t integer_setting(const db::Connection& conn, std::string_view key, int64_t fallback) {
  return parse_setting_integer(db::get_setting_or(conn, key, std::to_string(fallback)))
      .value_or(fallback);
}

}  // namespace

std::optional<int64_t> parse_setting_integer(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
  }
  // from_chars takes a leading '-' but not '+'.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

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
