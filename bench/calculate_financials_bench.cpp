// Cost of one calculate_financials call through the page's door (reading
// the arguments, the body, writing the result) against the body alone.
#include <chrono>
#include <cstdio>
#include <vector>

#include "orders/financials.h"
#include "page_door.h"
#include "timing.h"

namespace {

constexpr int kRounds = 9;
// The clock is read once at each end of a round, so its own cost is spread over this many calls.
constexpr int kCallsPerRound = 50000;

// Median time of one call, in nanoseconds, over kRounds rounds.
template <class F>
double median_ns_per_call(F&& call) {
  std::vector<double> ms;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCallsPerRound; ++i) call(i);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  // Milliseconds per round become nanoseconds per call: a median round of 5 ms gives 5 * 1e6 /
  // 50000 = 100 ns.
  return qs::bench::summarize(ms).median_ms * 1e6 / kCallsPerRound;
}

}  // namespace

int main() {
  using namespace qs;
  commands::CallContext ctx("");
  const char* args =
      R"({"input":{"subtotal_cents":10000,"surcharge_basis_points":5000,"discount_type":"PERCENT",)"
      R"("discount_value":1000,"delivery_charge_cents":500,"tax_rate_basis_points":500,)"
      R"("tax_enabled":true}})";
  // Positional values that repeat the amounts and rates in `args`; change both together, or the
  // final ratio compares different calculations.
  orders::OrderCalculationInput input{10000, "PERCENT", 5000, 0, "PERCENT", 1000, 500, 500, true};

  // Accesses to a volatile must really happen, so the compiler can't discard the results being
  // added up.
  volatile int64_t sink = 0;
  const double body = median_ns_per_call([&](int i) {
    // Cycles the subtotal through 10000 to 10007 (i = 9 gives 10001), so the calculation can't be
    // reduced to one constant input.
    input.subtotal_cents = 10000 + (i & 7);
    sink = sink + calculate_financials(input)->grand_total_cents;
  });
  const double door = median_ns_per_call([&](int) {
    sink = sink + static_cast<int64_t>(bench::page_call(ctx, "calculate_financials", args).size());
  });
  std::printf("calculate_financials body alone:        %10.1f ns/call (median of %d rounds)\n",
              body, kRounds);
  std::printf("calculate_financials via the page door: %10.1f ns/call (median of %d rounds)\n",
              door, kRounds);
  std::printf("ratio (door / body):                    %10.1f\n", door / body);
  return 0;
}
