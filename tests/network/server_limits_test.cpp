// The bounds on what callers can make the LAN server hold.
#include <gtest/gtest.h>

#include "network/server_limits.h"

namespace qs::network {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(AnswerBudget, HoldsLargeAnswersOnlyWithinTheBudget) {
  AnswerBudget budget(10 * kMiB);
  EXPECT_TRUE(budget.hold(4 * kMiB));
  EXPECT_TRUE(budget.hold(5 * kMiB));
  EXPECT_FALSE(budget.hold(2 * kMiB));  // 11 MiB: beyond
  // Small answers are always held (at most one per connection).
  EXPECT_TRUE(budget.hold(kMiB));
  EXPECT_TRUE(budget.hold(512));
  EXPECT_EQ(budget.held(), 10 * kMiB + 512);
  EXPECT_FALSE(budget.take_large_release());
  budget.release(5 * kMiB);
  EXPECT_TRUE(budget.take_large_release());  // once
  EXPECT_FALSE(budget.take_large_release());
  EXPECT_TRUE(budget.hold(2 * kMiB));
  budget.release(4 * kMiB);
  budget.release(2 * kMiB);
  budget.release(kMiB);
  budget.release(512);
  EXPECT_EQ(budget.held(), 0u);
  // Alone, an answer larger than the whole budget is still held, once.
  EXPECT_TRUE(budget.hold(30 * kMiB));
  EXPECT_FALSE(budget.hold(2 * kMiB));
  budget.release(30 * kMiB);
  EXPECT_TRUE(budget.hold(2 * kMiB));
  EXPECT_TRUE(budget.hold(8 * kMiB));  // exactly the budget
  EXPECT_FALSE(budget.hold(2 * kMiB));
}

TEST(BoundedQueue, TakesItsCapacityAndNoMore) {
  BoundedQueue queue(2);
  EXPECT_TRUE(queue.try_enter());
  EXPECT_TRUE(queue.try_enter());
  EXPECT_FALSE(queue.try_enter());
  queue.leave();
  EXPECT_TRUE(queue.try_enter());
  EXPECT_EQ(queue.inside(), 2u);
}

}  // namespace
}  // namespace qs::network
