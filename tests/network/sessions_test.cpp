// Sign-in sessions: tokens, lookups, sign-out, idle expiry and the bound on
// their number.
#include <gtest/gtest.h>

#include <set>

#include "network/sessions.h"

namespace qs::network {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using Clock = std::chrono::steady_clock;

class SessionsTest : public ::testing::Test {
 protected:
  Clock::time_point now_{};
  SessionStore store_{hours(12), [this] { return now_; }, 3};
};

TEST_F(SessionsTest, TokensAreLongRandomAndNameTheirUser) {
  std::set<std::string> tokens;
  for (int i = 0; i < 3; ++i) {
    auto token = store_.open({i + 1, "CASHIER"});
    ASSERT_TRUE(token.ok());
    // 32 bytes in base64url without padding.
    EXPECT_EQ(token->size(), 43u);
    EXPECT_EQ(token->find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    tokens.insert(*token);
  }
  EXPECT_EQ(tokens.size(), 3u);
  const std::string second = *std::next(tokens.begin());
  auto user = store_.find(second);
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->role, "CASHIER");
  EXPECT_FALSE(store_.find(second.substr(0, 42)).has_value());
  EXPECT_FALSE(store_.find(second + "A").has_value());
  EXPECT_FALSE(store_.find("").has_value());
}

TEST_F(SessionsTest, SignOutEndsOnlyThatSession) {
  auto a = store_.open({1, "ADMIN"});
  auto b = store_.open({2, "CASHIER"});
  store_.close(*a);
  EXPECT_FALSE(store_.find(*a).has_value());
  EXPECT_EQ(store_.find(*b)->id, 2);
  store_.close("no such token");
  EXPECT_EQ(store_.size(), 1u);
}

TEST_F(SessionsTest, EndsAfterTheIdleLimitCountedFromTheLastCall) {
  auto token = store_.open({1, "ADMIN"});
  now_ += hours(11);
  EXPECT_TRUE(store_.find(*token).has_value());
  now_ += hours(11);  // 11 hours after the last call
  EXPECT_TRUE(store_.find(*token).has_value());
  now_ += hours(12) + minutes(1);
  EXPECT_FALSE(store_.find(*token).has_value());
  EXPECT_EQ(store_.size(), 0u);
}

TEST_F(SessionsTest, BeyondTheBoundTheLongestIdleSessionEnds) {
  auto first = store_.open({1, "ADMIN"});
  now_ += minutes(1);
  auto second = store_.open({2, "ADMIN"});
  now_ += minutes(1);
  auto third = store_.open({3, "ADMIN"});
  now_ += minutes(1);
  ASSERT_TRUE(store_.find(*first).has_value());  // now the second is the longest idle
  auto fourth = store_.open({4, "ADMIN"});
  EXPECT_EQ(store_.size(), 3u);
  EXPECT_FALSE(store_.find(*second).has_value());
  EXPECT_TRUE(store_.find(*first).has_value());
  EXPECT_TRUE(store_.find(*third).has_value());
  EXPECT_TRUE(store_.find(*fourth).has_value());
}

TEST(BearerToken, ReadsTheAuthorizationHeader) {
  const struct {
    const char* header;
    const char* token;
  } cases[] = {
      {"Bearer abc", "abc"},
      {"bearer abc ", "abc"},
      {"BEARER  abc", "abc"},
      {"Basic abc", ""},
      {"Bearer", ""},
      {"Bearer ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(bearer_token(c.header), c.token) << c.header;
}

}  // namespace
}  // namespace qs::network
