// Overflow-checked arithmetic on signed 64-bit money and rates. Each function
// gives nothing when the exact result does not fit in int64_t, so callers
// can refuse the input with their own error text instead of wrapping.
#pragma once

#include <cstdint>
#include <optional>

namespace qs {

inline std::optional<int64_t> checked_add(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

inline std::optional<int64_t> checked_sub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
  return r;
}

inline std::optional<int64_t> checked_mul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

// (amount × basis_points) / 10000, truncated toward zero, with the division
// applied to the full product.
inline std::optional<int64_t> checked_apply_rate(int64_t amount, int64_t basis_points) {
  auto product = checked_mul(amount, basis_points);
  if (!product) return std::nullopt;
  return *product / 10000;
}

}  // namespace qs
