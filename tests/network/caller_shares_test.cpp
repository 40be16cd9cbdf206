#include "network/caller_shares.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::network {
namespace {

// A caller beyond its share waits, and its calls take their turns oldest
// first as its own calls end; another caller never waits behind it.
TEST(CallerShares, ACallerBeyondItsShareWaitsForItsOwnCallsOnly) {
  CallerShares shares(2);
  std::vector<std::string> went;
  const auto later = [&](std::string name) { return [&went, name] { went.push_back(name); }; };
  EXPECT_TRUE(shares.enter("flood", later("a")));
  EXPECT_TRUE(shares.enter("flood", later("b")));
  EXPECT_FALSE(shares.enter("flood", later("c")));
  EXPECT_FALSE(shares.enter("flood", later("d")));
  EXPECT_TRUE(shares.enter("counter", later("e")));
  // The calls waiting for their turn are not held.
  EXPECT_EQ(shares.held("flood"), 2u);
  EXPECT_EQ(shares.held("counter"), 1u);
  EXPECT_EQ(shares.held("nobody"), 0u);
  EXPECT_TRUE(went.empty());
  shares.leave("counter");
  EXPECT_TRUE(went.empty());
  shares.leave("flood");
  EXPECT_EQ(went, std::vector<std::string>{"c"});
  shares.leave("flood");
  EXPECT_EQ(went, (std::vector<std::string>{"c", "d"}));
  // Nothing waits now: the share frees as its calls end.
  shares.leave("flood");
  shares.leave("flood");
  EXPECT_TRUE(shares.enter("flood", later("f")));
  EXPECT_TRUE(shares.enter("flood", later("g")));
  EXPECT_FALSE(shares.enter("flood", later("h")));
  EXPECT_TRUE(shares.enter("counter", later("i")));
  shares.leave("flood");
  EXPECT_EQ(went, (std::vector<std::string>{"c", "d", "h"}));
}

}  // namespace
}  // namespace qs::network
