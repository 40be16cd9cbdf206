// Failed sign-ins from one address are slowed down; others are not.
#include <gtest/gtest.h>

#include <string>

#include "network/sign_in_throttle.h"

namespace qs::network {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

class SignInThrottleTest : public ::testing::Test {
 protected:
  // One attempt that fails: 0 when it could begin, else the wait it was told.
  int64_t fail(const std::string& address) {
    const SignInThrottle::Turn turn = throttle_.begin_attempt(address);
    EXPECT_FALSE(turn.crowded) << address;
    if (turn.go()) throttle_.finished(address, false);
    return turn.wait_seconds;
  }
  // One attempt that signs in.
  int64_t succeed(const std::string& address) {
    const SignInThrottle::Turn turn = throttle_.begin_attempt(address);
    if (turn.go()) throttle_.finished(address, true);
    return turn.wait_seconds;
  }

  std::chrono::steady_clock::time_point now_{};
  SignInThrottle throttle_{[this] { return now_; }, 2};
};

TEST_F(SignInThrottleTest, WaitDoublesAfterTheFreeFailuresUpToAMinute) {
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) {
    EXPECT_EQ(fail("10.0.0.9"), 0) << i;
  }
  const int64_t waits[] = {1, 2, 4, 8, 16, 32, 60, 60};
  for (int64_t wait : waits) {
    EXPECT_EQ(fail("10.0.0.9"), wait);
    now_ += seconds(wait) - seconds(1);
    EXPECT_EQ(fail("10.0.0.9"), 1);  // a refused try does not count
    now_ += seconds(1);
    EXPECT_EQ(fail("10.0.0.9"), 0);
  }
  EXPECT_EQ(fail("10.0.0.10"), 0);  // another address is not slowed
}

TEST_F(SignInThrottleTest, ASuccessTakesBackOnlyItsOwnAttempt) {
  // Guesses at one account, each followed by a sign-in with a known password:
  // the successes do not wipe out the guesses.
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) {
    EXPECT_EQ(fail("a"), 0) << i;
    if (i + 1 == SignInThrottle::kFreeFailures) break;
    ASSERT_EQ(succeed("a"), 0) << i;
  }
  EXPECT_GT(fail("a"), 0);

  // Counters that only ever sign in successfully never wait.
  for (int i = 0; i < 3 * SignInThrottle::kFreeFailures; ++i) ASSERT_EQ(succeed("b"), 0) << i;
}

// Attempts under way are not failures: as many as may still fail begin side
// by side, the next is told to come back in a second, and once they have
// signed in nothing is held against the address.
TEST_F(SignInThrottleTest, AttemptsUnderWayAreCrowdedOutNotCountedAsFailures) {
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) {
    ASSERT_TRUE(throttle_.begin_attempt("a").go()) << i;
  }
  const SignInThrottle::Turn crowded = throttle_.begin_attempt("a");
  EXPECT_TRUE(crowded.crowded);
  EXPECT_EQ(crowded.wait_seconds, 0);
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) throttle_.finished("a", true);
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) {
    ASSERT_TRUE(throttle_.begin_attempt("a").go()) << i;
  }

  // Two failures already: three more may be under way at once.
  EXPECT_EQ(fail("c"), 0);
  EXPECT_EQ(fail("c"), 0);
  for (int i = 0; i < SignInThrottle::kFreeFailures - 2; ++i) {
    ASSERT_TRUE(throttle_.begin_attempt("c").go()) << i;
  }
  EXPECT_TRUE(throttle_.begin_attempt("c").crowded);
  // They all fail: now the address waits, as after any five failures.
  for (int i = 0; i < SignInThrottle::kFreeFailures - 2; ++i) throttle_.finished("c", false);
  EXPECT_EQ(throttle_.begin_attempt("c").wait_seconds, 1);
}

TEST_F(SignInThrottleTest, AQuarterHourWithoutFailuresForgetsTheAddress) {
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) fail("a");
  EXPECT_GT(fail("a"), 0);
  now_ += minutes(16);
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) EXPECT_EQ(fail("a"), 0) << i;
}

TEST_F(SignInThrottleTest, KeepsAtMostItsBoundOfAddresses) {
  for (int i = 0; i < SignInThrottle::kFreeFailures; ++i) fail("a");
  now_ += seconds(1);
  fail("b");
  now_ += seconds(1);
  fail("c");  // the bound is 2: "a", the oldest, is forgotten
  EXPECT_EQ(fail("a"), 0);
}

}  // namespace
}  // namespace qs::network
