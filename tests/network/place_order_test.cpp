// Which connection gives its place to a new one when places run short.
#include "network/place_order.h"

#include <gtest/gtest.h>

namespace qs::network {
namespace {

TEST(PlaceOrderTest, StrangersGoFirstThenTheUnprovenOfACountersAddressThenCrowdedCounters) {
  constexpr std::optional<int> kNever;
  const struct {
    const char* holder;
    PlaceHolder place;
    std::optional<int> for_counter;   // the newcomer's address holds a session
    std::optional<int> for_stranger;  // it does not
  } cases[] = {
      {"a stranger's", {false, false, false}, 0, 0},
      {"an unproven one of a counter's address", {true, false, false}, 1, kNever},
      {"a counter's", {true, true, false}, kNever, kNever},
      {"a counter's of an address with more places", {true, true, true}, 2, kNever},
      // Its address was forgotten since; the session it carried still counts.
      {"one that carried a session", {false, true, false}, kNever, kNever},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eviction_rank(c.place, true), c.for_counter) << c.holder;
    EXPECT_EQ(eviction_rank(c.place, false), c.for_stranger) << c.holder;
  }
}

}  // namespace
}  // namespace qs::network
