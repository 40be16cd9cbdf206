// Failed sign-ins from one address are slowed down; others are not.
#include <gtest/gtest.h>

#include "network/sign_in_throttle.h"

namespace qs::network {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

class SignInThrottleTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now_{};
  SignInThrottle throttle_{[this] { return now_; }, 2};
};

TEST_F(SignInThrottleTest, WaitDoublesAfterTheFreeFailuresUpToAMinute) {
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) {
    EXPECT_EQ(throttle_.begin_attempt("10.0.0.9"), 0) << i;
  }
  const int64_t waits[] = {1, 2, 4, 8, 16, 32, 60, 60};
  for (int64_t wait : waits) {
    EXPECT_EQ(throttle_.begin_attempt("10.0.0.9"), wait);
    now_ += seconds(wait) - seconds(1);
    EXPECT_EQ(throttle_.begin_attempt("10.0.0.9"), 1);  // a refused try does not count
    now_ += seconds(1);
    EXPECT_EQ(throttle_.begin_attempt("10.0.0.9"), 0);
  }
  EXPECT_EQ(throttle_.begin_attempt("10.0.0.10"), 0);  // another address is not slowed
}

TEST_F(SignInThrottleTest, ASuccessTakesBackOnlyItsOwnAttempt) {
  // Guesses at one account, each followed by a sign-in with a known password:
  // the successes do not wipe out the guesses.
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) {
    EXPECT_EQ(throttle_.begin_attempt("a"), 0) << i;
    if (i + 1 == SignInThrottle::kFreeFailures) break;
    ASSERT_EQ(throttle_.begin_attempt("a"), 0) << i;
    throttle_.succeeded("a");
  }
  EXPECT_GT(throttle_.begin_attempt("a"), 0);

  // Counters that only ever sign in successfully never wait.
  for (int i = 0; i < 3 * SignInThrottle::kFreeFailures; ++i) {
    ASSERT_EQ(throttle_.begin_attempt("b"), 0) << i;
    throttle_.succeeded("b");
  }
}

TEST_F(SignInThrottleTest, AQuarterHourWithoutFailuresForgetsTheAddress) {
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) throttle_.begin_attempt("a");
  EXPECT_GT(throttle_.begin_attempt("a"), 0);
  now_ += minutes(16);
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) {
    EXPECT_EQ(throttle_.begin_attempt("a"), 0) << i;
  }
}

TEST_F(SignInThrottleTest, KeepsAtMostItsBoundOfAddresses) {
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) throttle_.begin_attempt("a");
  now_ += seconds(1);
  throttle_.begin_attempt("b");
  now_ += seconds(1);
  throttle_.begin_attempt("c");  // the bound is 2: "a", the oldest, is forgotten
  EXPECT_EQ(throttle_.begin_attempt("a"), 0);
}

}  // namespace
}  // namespace qs::network
