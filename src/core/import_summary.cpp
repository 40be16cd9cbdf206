#include "core/import_summary.h"

#include <charconv>
#include <cmath>

namespace qs {

std::optional<int64_t> parse_amount_cents(std::string_view text) {
  // from_chars takes no plus sign; a second sign after it stays refused.
  if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  const double cents = std::round(value * 100.0);
  // 2^63 is exactly representable; every double below it fits in int64_t.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(cents >= -kLimit && cents < kLimit)) return std::nullopt;
  return static_cast<int64_t>(cents);
}

}  // namespace qs
