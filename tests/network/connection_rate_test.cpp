// The count of new connections per address that the LAN server's acceptor
// keeps while its places run short.
#include "network/connection_rate.h"

#include <gtest/gtest.h>

#include <string>

namespace qs::network {
namespace {

using std::chrono::milliseconds;

class ConnectionRateTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
  // Two a second, four at once.
  ConnectionRate rate_{2, 4, [this] { return now_; }};

  // How many of `tries` openings from `address` are let through now.
  int taken(const std::string& address, int tries) {
    int n = 0;
    for (int i = 0; i < tries; ++i) n += rate_.take(address) ? 1 : 0;
    return n;
  }
};

TEST_F(ConnectionRateTest, LetsThroughABurstThenTheRateOfEachAddressApart) {
  struct Step {
    milliseconds after;  // time since the last step
    const char* address;
    int tries;
    int taken;
  };
  const Step steps[] = {
      {milliseconds(0), "10.0.0.2", 10, 4},     // the burst, no more
      {milliseconds(0), "10.0.0.3", 5, 4},      // another address has its own
      {milliseconds(499), "10.0.0.2", 3, 0},    // not yet one more
      {milliseconds(1), "10.0.0.2", 3, 1},      // half a second: one
      {milliseconds(1000), "10.0.0.2", 5, 2},   // a second: two
      {milliseconds(60000), "10.0.0.2", 9, 4},  // a long pause refills the burst only
  };
  for (const Step& step : steps) {
    now_ += step.after;
    EXPECT_EQ(taken(step.address, step.tries), step.taken)
        << step.address << " after " << step.after.count() << " ms";
  }
}

TEST_F(ConnectionRateTest, ForgetsOnlyAddressesWhoseBurstIsWhole) {
  EXPECT_EQ(taken("10.0.0.2", 4), 4);
  EXPECT_EQ(taken("10.0.0.3", 1), 1);
  now_ += milliseconds(1500);  // 10.0.0.3 is whole again, 10.0.0.2 is one short
  rate_.forget_idle();
  EXPECT_EQ(rate_.addresses(), 1u);
  EXPECT_EQ(taken("10.0.0.2", 4), 3);
}

TEST_F(ConnectionRateTest, HoldsABoundedNumberOfAddresses) {
  for (std::size_t i = 0; i < ConnectionRate::kMaxAddresses; ++i) {
    EXPECT_EQ(taken("10.1." + std::to_string(i), 4), 4);
  }
  // Every bucket is spent: a new address waits until one is whole again.
  EXPECT_FALSE(rate_.take("10.2.0.1"));
  EXPECT_EQ(rate_.addresses(), ConnectionRate::kMaxAddresses);
  now_ += milliseconds(2000);
  EXPECT_TRUE(rate_.take("10.2.0.1"));
  EXPECT_EQ(rate_.addresses(), 1u);
}

}  // namespace
}  // namespace qs::network
