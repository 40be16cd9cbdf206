// What a CSV import answers: its row counts and the message of every row
// that was skipped or failed, and the amount reader both imports share.
//
// Thread safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"

namespace qs {

struct ImportSummary {
  int64_t total_rows = 0;
  int64_t success_count = 0;
  int64_t skip_count = 0;
  int64_t error_count = 0;
  std::vector<std::string> error_details;  // row messages in record order
};
constexpr auto describe_record(std::type_identity<ImportSummary>) {
  using R = ImportSummary;
  return record<R>("ImportSummary", field<&R::total_rows>("total_rows"),
                   field<&R::success_count>("success_count"), field<&R::skip_count>("skip_count"),
                   field<&R::error_count>("error_count"),
                   field<&R::error_details>("error_details"));
}

// An amount in the currency's major unit ("12.50", "-3", "1e2", "+0.5") as
// cents: the value × 100 rounded half away from zero in double precision,
// so "0.285" gives 28. Nullopt for text that is not such a number, for the
// words for infinity and not-a-number, and for cents outside 64 bits: those
// would otherwise be stored as 0 or the largest integer and overflow every
// later total.
std::optional<int64_t> parse_amount_cents(std::string_view text);

}  // namespace qs
