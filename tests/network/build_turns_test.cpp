#include "network/build_turns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/patience.h"

namespace qs::network {
namespace {

using qs::testing::eventually;

// Lists waiting for a turn, each on a thread of its own, in the order they
// began to wait; `went` says who got a turn, in order.
class Waiters {
 public:
  explicit Waiters(BuildTurns& turns) : turns_(turns) {}
  ~Waiters() {
    ended_ = true;
    for (auto& t : threads_) t.join();
  }
  Waiters(const Waiters&) = delete;
  Waiters& operator=(const Waiters&) = delete;

  // `caller`'s list `name` begins to wait; returns once it waits.
  void wait(const std::string& caller, const std::string& name) {
    const std::size_t before = turns_.waiting();
    threads_.emplace_back([this, caller, name] {
      const bool got = turns_.take(caller, [this] { return ended_.load(); });
      const std::lock_guard<std::mutex> lock(mu_);
      went_.push_back(got ? name : name + " ended");
    });
    ASSERT_TRUE(eventually([&] { return turns_.waiting() == before + 1; }));
  }
  std::vector<std::string> went() {
    const std::lock_guard<std::mutex> lock(mu_);
    return went_;
  }
  void end() { ended_ = true; }

 private:
  BuildTurns& turns_;
  std::atomic<bool> ended_{false};
  std::mutex mu_;
  std::vector<std::string> went_;
  std::vector<std::thread> threads_;
};

// The turns go round the callers that wait, one caller after another
// whatever the number of its lists, each caller's lists oldest first.
TEST(BuildTurns, TurnsGoRoundTheCallersNotTheirLists) {
  BuildTurns turns(1);
  const auto never = [] { return false; };
  ASSERT_TRUE(turns.take("flood", never));
  Waiters waiters(turns);
  waiters.wait("flood", "flood 2");
  waiters.wait("flood", "flood 3");
  waiters.wait("flood", "flood 4");
  waiters.wait("counter", "counter 1");
  waiters.wait("other", "other 1");
  const std::vector<std::string> order = {"flood 2", "counter 1", "other 1", "flood 3", "flood 4"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    turns.give_back();
    ASSERT_TRUE(eventually([&] { return waiters.went().size() == i + 1; }));
    EXPECT_EQ(waiters.went().back(), order[i]);
    EXPECT_EQ(turns.held(), 1u);
  }
  turns.give_back();
  EXPECT_EQ(turns.held(), 0u);
}

// A list that ends while it waits leaves the round without a turn, and the
// turns go on to the others.
TEST(BuildTurns, AListEndedWhileWaitingTakesNoTurn) {
  BuildTurns turns(2);
  const auto never = [] { return false; };
  ASSERT_TRUE(turns.take("a", never));
  ASSERT_TRUE(turns.take("b", never));
  {
    Waiters ended(turns);
    ended.wait("c", "c 1");
    ended.end();
    ASSERT_TRUE(eventually([&] { return ended.went().size() == 1; }));
    EXPECT_EQ(ended.went(), std::vector<std::string>{"c 1 ended"});
  }
  EXPECT_EQ(turns.waiting(), 0u);
  Waiters waiters(turns);
  waiters.wait("c", "c 2");
  turns.give_back();
  ASSERT_TRUE(eventually([&] { return waiters.went().size() == 1; }));
  EXPECT_EQ(waiters.went(), std::vector<std::string>{"c 2"});
  EXPECT_EQ(turns.held(), 2u);
  turns.give_back();
  turns.give_back();
}

}  // namespace
}  // namespace qs::network
