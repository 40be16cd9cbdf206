#include "network/write_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/patience.h"

namespace qs::network {
namespace {

using qs::testing::eventually;

// Writes posted while a first one holds the writing thread; `ran` says
// which ran, in order.
class Writes {
 public:
  Writes() {
    queue_.post("first", [this] {
      started_.set_value();
      release_.get_future().wait();
    });
    started_.get_future().wait();
  }
  ~Writes() { release(); }
  Writes(const Writes&) = delete;
  Writes& operator=(const Writes&) = delete;

  void post(const std::string& caller, const std::string& name) {
    queue_.post(caller, [this, name] {
      const std::lock_guard<std::mutex> lock(mu_);
      ran_.push_back(name);
    });
  }
  void release() {
    if (!released_) release_.set_value();
    released_ = true;
  }
  std::vector<std::string> ran() {
    const std::lock_guard<std::mutex> lock(mu_);
    return ran_;
  }
  WriteQueue& queue() { return queue_; }

 private:
  std::promise<void> started_;
  std::promise<void> release_;
  bool released_ = false;
  std::mutex mu_;
  std::vector<std::string> ran_;
  WriteQueue queue_;
};

// A caller's queued writes never stand ahead of another caller's write:
// each write waits behind at most one of each other caller's, and each
// caller's own run in the order they came.
TEST(WriteQueue, OneCallersQueuedWritesDoNotStandAheadOfAnothersWrite) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> posted;  // caller, name
    std::vector<std::string> ran;
  };
  const std::vector<Case> cases = {
      {"a burst, then a counter's write",
       {{"flood", "flood 1"}, {"flood", "flood 2"}, {"flood", "flood 3"}, {"counter", "counter"}},
       {"flood 1", "counter", "flood 2", "flood 3"}},
      {"the writer of the write running, then two counters",
       {{"first", "first 2"}, {"first", "first 3"}, {"a", "a 1"}, {"b", "b 1"}},
       {"a 1", "b 1", "first 2", "first 3"}},
      {"two bursts and a counter",
       {{"flood", "flood 1"},
        {"flood", "flood 2"},
        {"other", "other 1"},
        {"other", "other 2"},
        {"counter", "counter"}},
       {"flood 1", "other 1", "counter", "flood 2", "other 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Writes writes;
    for (const auto& [caller, name] : c.posted) writes.post(caller, name);
    EXPECT_EQ(writes.queue().waiting(), c.posted.size());
    writes.release();
    ASSERT_TRUE(eventually([&] { return writes.ran().size() == c.ran.size(); }));
    EXPECT_EQ(writes.ran(), c.ran);
  }
}

// The queue's end runs every write posted before it, in its turn, and
// none posted after it.
TEST(WriteQueue, EveryWritePostedBeforeTheEndRuns) {
  Writes writes;
  writes.post("counter", "counter 1");
  writes.post("flood", "flood 1");
  writes.post("flood", "flood 2");
  writes.post("counter", "counter 2");
  writes.release();
  writes.queue().join();
  EXPECT_EQ(writes.ran(),
            (std::vector<std::string>{"counter 1", "flood 1", "flood 2", "counter 2"}));
  writes.post("late", "late");
  EXPECT_EQ(writes.queue().waiting(), 0u);
  EXPECT_EQ(writes.ran().size(), 4u);
}

}  // namespace
}  // namespace qs::network
