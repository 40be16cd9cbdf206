// How long the LAN server counts an address among the shop's counters.
#include "network/signed_in_addresses.h"

#include <gtest/gtest.h>

namespace qs::network {
namespace {

using std::chrono::hours;

TEST(SignedInAddressesTest, AnAddressIsKnownForAWeekFromItsLastValidCall) {
  auto now = std::chrono::steady_clock::now();
  SignedInAddresses known([&] { return now; });
  known.note("10.0.0.2");  // a sign-in
  const struct {
    hours after;  // since the last step
    bool valid_call;
    bool known_then;
  } steps[] = {
      {hours(13), false, true},  // its session ended unused: still known
      {hours(24 * 6), true, true},
      {hours(24 * 6), false, true},  // counted from the call, not the sign-in
      {hours(24 + 1), false, false},
  };
  for (const auto& s : steps) {
    now += s.after;
    if (s.valid_call) known.note("10.0.0.2");
    EXPECT_EQ(known.contains("10.0.0.2"), s.known_then) << s.after.count();
    EXPECT_FALSE(known.contains("10.0.0.3"));
  }
}

}  // namespace
}  // namespace qs::network
