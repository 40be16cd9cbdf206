#include "network/thread_weight.h"

#include <sys/resource.h>
#include <unistd.h>

namespace qs::network {
namespace {

thread_local bool lowered = false;

}  // namespace

void lower_this_thread(int nice) {
  if (lowered) return;
  lowered = true;
  // A thread whose weight cannot be lowered still reads as a lowered one.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
}

bool this_thread_lowered() { return lowered; }

db::MemoryMap this_threads_memory_map() {
  return lowered ? db::MemoryMap::kNone : db::MemoryMap::kWholeFile;
}

}  // namespace qs::network
