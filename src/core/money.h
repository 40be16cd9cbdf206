// Checked money arithmetic as results: a figure that leaves the signed 64-bit
// range is refused with the same text as the money calculation's.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>

#include "core/checked_math.h"
#include "core/result.h"

namespace qs {

// The refusal of a money figure that leaves the signed 64-bit range.
inline constexpr const char* kAmountsTooLargeText = "The order amounts are too large to calculate";

inline Result<int64_t> money_or_refusal(std::optional<int64_t> value) {
  if (!value) return Error{kAmountsTooLargeText};
  return *value;
}

inline Result<int64_t> add_money(int64_t a, int64_t b) {
  return money_or_refusal(checked_add(a, b));
}
inline Result<int64_t> sub_money(int64_t a, int64_t b) {
  return money_or_refusal(checked_sub(a, b));
}
inline Result<int64_t> mul_money(int64_t a, int64_t b) {
  return money_or_refusal(checked_mul(a, b));
}

}  // namespace qs
