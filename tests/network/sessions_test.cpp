// Sign-in sessions: tokens, lookups, sign-out, idle expiry and the bound on
// their number.
#include <gtest/gtest.h>

#include <memory>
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

// The address the sessions sign in from.
constexpr const char* kHere = "192.168.1.20";

SessionUser user(int64_t id, const char* role = "ADMIN") { return {{id, role}, {}, kHere}; }

TEST_F(SessionsTest, TokensAreLongRandomAndNameTheirUser) {
  std::set<std::string> tokens;
  for (int i = 0; i < 3; ++i) {
    auto token = store_.open(user(i + 1, "CASHIER"));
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
  auto found = store_.find(second, kHere);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->user.role, "CASHIER");
  EXPECT_FALSE(store_.find(second.substr(0, 42), kHere).has_value());
  EXPECT_FALSE(store_.find(second + "A", kHere).has_value());
  EXPECT_FALSE(store_.find("", kHere).has_value());
}

TEST_F(SessionsTest, SignOutEndsOnlyThatSession) {
  auto a = store_.open(user(1));
  auto b = store_.open(user(2, "CASHIER"));
  store_.close(*a);
  EXPECT_FALSE(store_.find(*a, kHere).has_value());
  EXPECT_EQ(store_.find(*b, kHere)->user.id, 2);
  store_.close("no such token");
  EXPECT_EQ(store_.size(), 1u);
}

TEST_F(SessionsTest, EndsAfterTheIdleLimitCountedFromTheLastCall) {
  auto token = store_.open(user(1));
  now_ += hours(11);
  EXPECT_TRUE(store_.find(*token, kHere).has_value());
  now_ += hours(11);  // 11 hours after the last call
  EXPECT_TRUE(store_.find(*token, kHere).has_value());
  now_ += hours(12) + minutes(1);
  EXPECT_FALSE(store_.find(*token, kHere).has_value());
  EXPECT_EQ(store_.size(), 0u);
}

TEST_F(SessionsTest, BeyondItsBoundAnAccountLosesItsOwnLongestIdleSession) {
  auto other = store_.open(user(9));
  auto first = store_.open(user(1));
  now_ += minutes(1);
  auto second = store_.open(user(1));
  now_ += minutes(1);
  auto third = store_.open(user(1));
  now_ += minutes(1);
  ASSERT_TRUE(store_.find(*first, kHere).has_value());  // now the second is the longest idle
  auto fourth = store_.open(user(1));
  EXPECT_FALSE(store_.find(*second, kHere).has_value());
  EXPECT_TRUE(store_.find(*first, kHere).has_value());
  EXPECT_TRUE(store_.find(*third, kHere).has_value());
  EXPECT_TRUE(store_.find(*fourth, kHere).has_value());
  EXPECT_TRUE(store_.find(*other, kHere).has_value());
  EXPECT_EQ(store_.size(), 4u);
}

// One account signing in over and over (a script, or a counter that keeps
// losing its token) ends none of the other accounts' sessions.
TEST(SessionStoreBound, ManySignInsOfOneAccountLeaveTheOthersAlone) {
  SessionStore store(hours(12));
  auto admin = store.open(user(1));
  for (int i = 0; i < 1100; ++i) ASSERT_TRUE(store.open(user(2, "CASHIER")).ok());
  EXPECT_TRUE(store.find(*admin, kHere).has_value());
  EXPECT_EQ(store.size(), SessionStore::kMaxPerUser + 1);
}

// A token works only from the address that signed in, and using it
// elsewhere ends nothing; only a token of an earlier run of the program's
// server is told the server restarted.
TEST(SessionStoreLookups, TellWhyATokenNamesNoSession) {
  auto runs = std::make_shared<ServerRuns>();
  SessionStore earlier(hours(12), {}, SessionStore::kMaxPerUser, runs);
  const std::string old_token = *earlier.open(user(1));
  SessionStore store(hours(12), {}, SessionStore::kMaxPerUser, runs);
  const std::string token = *store.open(user(1));
  SessionStore elsewhere(hours(12));
  const std::string foreign = *elsewhere.open(user(1));
  const struct {
    const char* name;
    std::string token;
    const char* from;
    SessionEnd why;
  } cases[] = {
      {"from another address", token, "192.168.1.21", SessionEnd::kOtherAddress},
      {"of an earlier run", old_token, kHere, SessionEnd::kServerRestarted},
      {"of another program's server", foreign, kHere, SessionEnd::kEnded},
      {"made up", std::string(43, 'x'), kHere, SessionEnd::kEnded},
      {"cut short", token.substr(0, 42), kHere, SessionEnd::kEnded},
      {"empty", "", kHere, SessionEnd::kNone},
  };
  for (const auto& c : cases) {
    SessionEnd why = SessionEnd::kNone;
    EXPECT_FALSE(store.find(c.token, c.from, &why).has_value()) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
  const auto found = store.find(token, kHere);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->id, SessionStore::id_of(token));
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
