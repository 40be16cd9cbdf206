#include "orders/financials.h"

#include <gtest/gtest.h>

#include <limits>

namespace qs::orders {
namespace {

OrderCalculationInput input(int64_t subtotal, std::string surcharge_type, int64_t surcharge_bp,
                            int64_t surcharge_value, std::string discount_type,
                            int64_t discount_value, int64_t delivery, int64_t tax_bp,
                            bool tax_enabled) {
  return {subtotal,      std::move(surcharge_type),
          surcharge_bp,  surcharge_value,
          discount_type, discount_value,
          delivery,      tax_bp,
          tax_enabled};
}

struct Case {
  const char* what;
  OrderCalculationInput in;
  OrderFinancials want;  // subtotal, surcharge, pre, discount, taxable, delivery, tax, grand
};

TEST(CalculateFinancials, Figures) {
  const Case cases[] = {
      {"worked example",
       input(10000, "PERCENT", 5000, 0, "PERCENT", 1000, 500, 500, true),
       {10000, 5000, 15000, 1500, 13500, 500, 700, 14700}},
      {"no surcharge figure",
       input(1000, "PERCENT", 0, 0, "FIXED", 0, 0, 0, false),
       {1000, 0, 1000, 0, 1000, 0, 0, 1000}},
      {"surcharge_value wins over basis points",
       input(10000, "PERCENT", 9999, 2000, "FIXED", 0, 0, 0, false),
       {10000, 2000, 12000, 0, 12000, 0, 0, 12000}},
      {"fixed surcharge on a zero subtotal",
       input(0, "FIXED", 5000, 0, "FIXED", 0, 0, 0, false),
       {0, 5000, 5000, 0, 5000, 0, 0, 5000}},
      {"lower-case fixed takes the rate path",
       input(10000, "fixed", 5000, 0, "FIXED", 0, 0, 0, false),
       {10000, 5000, 15000, 0, 15000, 0, 0, 15000}},
      {"empty surcharge type takes the rate path",
       input(10000, "", 100, 0, "FIXED", 0, 0, 0, false),
       {10000, 100, 10100, 0, 10100, 0, 0, 10100}},
      {"truncation",
       input(333, "PERCENT", 5000, 0, "FIXED", 0, 0, 0, false),
       {333, 166, 499, 0, 499, 0, 0, 499}},
      {"negative truncates toward zero",
       input(-333, "PERCENT", 5000, 0, "FIXED", 0, 0, 0, false),
       {-333, -166, -499, -499, 0, 0, 0, 0}},
      {"uncapped percent discount, tax on delivery alone",
       input(10000, "PERCENT", 0, 0, "PERCENT", 15000, 500, 500, true),
       {10000, 0, 10000, 15000, 0, 500, 25, 525}},
      {"fixed discount capped at pre-discount",
       input(12000, "PERCENT", 0, 0, "FIXED", 20000, 0, 0, false),
       {12000, 0, 12000, 12000, 0, 0, 0, 0}},
      {"negative fixed discount",
       input(1000, "PERCENT", 0, 0, "FIXED", -500, 0, 0, false),
       {1000, 0, 1000, -500, 1500, 0, 0, 1500}},
      {"empty discount type is an amount",
       input(1000, "PERCENT", 0, 0, "", 300, 0, 0, false),
       {1000, 0, 1000, 300, 700, 0, 0, 700}},
      {"tax disabled ignores the rate",
       input(1000, "PERCENT", 0, 0, "FIXED", 0, 100, 500, false),
       {1000, 0, 1000, 0, 1000, 100, 0, 1100}},
  };
  for (const Case& c : cases) {
    auto got = calculate_financials(c.in);
    ASSERT_TRUE(got.ok()) << c.what << ": " << got.error().text;
    EXPECT_EQ(*got, c.want) << c.what;
  }
}

TEST(CalculateFinancials, RefusesAmountsBeyond64Bits) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const OrderCalculationInput overflowing[] = {
      input(kMax, "PERCENT", 5000, 0, "FIXED", 0, 0, 0, false),      // subtotal × rate
      input(kMax, "FIXED", 1, 0, "FIXED", 0, 0, 0, false),           // subtotal + surcharge
      input(1000, "PERCENT", 0, 0, "PERCENT", kMax, 0, 0, false),    // discount rate × amount
      input(kMax, "PERCENT", 0, 0, "FIXED", -1, 0, 0, false),        // pre-discount − discount
      input(kMax, "PERCENT", 0, 0, "FIXED", 0, 1, 0, false),         // taxable base + delivery
      input(kMax / 2, "PERCENT", 0, 0, "FIXED", 0, 0, 10000, true),  // tax base × rate
      input(kMax - 100, "PERCENT", 0, 0, "FIXED", 0, 0, 1, true),    // base + tax
      input(kMin, "FIXED", -1, 0, "FIXED", 0, 0, 0, false),          // below the range
  };
  for (const auto& in : overflowing) {
    auto got = calculate_financials(in);
    ASSERT_FALSE(got.ok()) << in.subtotal_cents;
    EXPECT_EQ(got.error().text, kAmountsTooLargeText);
  }
  // Amounts up to about 9.2 × 10^14 cents still work at a 100 % rate.
  auto near_limit = calculate_financials(
      input(900'000'000'000'000, "PERCENT", 10000, 0, "FIXED", 0, 0, 0, false));
  ASSERT_TRUE(near_limit.ok());
  EXPECT_EQ(near_limit->grand_total_cents, 1'800'000'000'000'000);
}

}  // namespace
}  // namespace qs::orders
