#include "orders/financials.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace qs::orders {
namespace {

using nlohmann::json;

// The page keeps a copy of this calculation for its running total; both are
// checked against this one table so that they cannot drift apart.
constexpr const char* kCasesFile = QS_SOURCE_DIR "/tests/data/financials_cases.json";

// Amounts beyond 2^53 are decimal texts in the table (JavaScript reads them
// exactly only that way).
int64_t amount(const json& v) {
  return v.is_string() ? std::stoll(v.get<std::string>()) : v.get<int64_t>();
}

OrderCalculationInput input_of(const json& in) {
  OrderCalculationInput r;
  r.subtotal_cents = amount(in.at("subtotal_cents"));
  r.surcharge_type = in.at("surcharge_type").get<std::string>();
  r.surcharge_basis_points = amount(in.at("surcharge_basis_points"));
  r.surcharge_value = amount(in.at("surcharge_value"));
  r.discount_type = in.at("discount_type").get<std::string>();
  r.discount_value = amount(in.at("discount_value"));
  r.delivery_charge_cents = amount(in.at("delivery_charge_cents"));
  r.tax_rate_basis_points = amount(in.at("tax_rate_basis_points"));
  r.tax_enabled = in.at("tax_enabled").get<bool>();
  return r;
}

OrderFinancials figures_of(const json& w) {
  return {amount(w.at("subtotal_cents")),     amount(w.at("surcharge_cents")),
          amount(w.at("pre_discount_cents")), amount(w.at("discount_cents")),
          amount(w.at("taxable_base_cents")), amount(w.at("delivery_charge_cents")),
          amount(w.at("tax_cents")),          amount(w.at("grand_total_cents"))};
}

json read_cases() {
  std::ifstream in(kCasesFile);
  EXPECT_TRUE(in.good()) << kCasesFile;
  return json::parse(in).at("cases");
}

TEST(CalculateFinancials, SharedCaseTable) {
  const json cases = read_cases();
  ASSERT_GT(cases.size(), 20u);
  for (const json& c : cases) {
    const std::string what = c.at("what").get<std::string>();
    auto got = calculate_financials(input_of(c.at("input")));
    if (c.value("refused", false)) {
      ASSERT_FALSE(got.ok()) << what;
      EXPECT_EQ(got.error().text, kAmountsTooLargeText) << what;
    } else {
      ASSERT_TRUE(got.ok()) << what << ": " << got.error().text;
      EXPECT_EQ(*got, figures_of(c.at("want"))) << what;
    }
  }
}

}  // namespace
}  // namespace qs::orders
