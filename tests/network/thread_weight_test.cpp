#include "network/thread_weight.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace qs::network {
namespace {

struct Seen {
  bool lowered = false;
  int nice = 0;
  db::MemoryMap map = db::MemoryMap::kWholeFile;
};

Seen seen_on_this_thread() {
  errno = 0;
  return {this_thread_lowered(), ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())),
          this_threads_memory_map()};
}

// A lowered thread runs at the weight it was first given and reads without
// a memory map; the threads beside it are untouched.
TEST(ThreadWeightTest, ALoweredThreadKeepsItsFirstWeightAndReadsWithoutAMap) {
  const Seen before = seen_on_this_thread();
  Seen lowered;
  std::thread([&] {
    lower_this_thread(before.nice + 10);
    lower_this_thread(before.nice + 5);
    lowered = seen_on_this_thread();
  }).join();
  EXPECT_TRUE(lowered.lowered);
  EXPECT_EQ(lowered.nice, std::min(before.nice + 10, 19));
  EXPECT_EQ(lowered.map, db::MemoryMap::kNone);

  const Seen after = seen_on_this_thread();
  EXPECT_FALSE(after.lowered);
  EXPECT_EQ(after.nice, before.nice);
  EXPECT_EQ(after.map, db::MemoryMap::kWholeFile);
}

}  // namespace
}  // namespace qs::network
