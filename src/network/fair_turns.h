// A lock that hands itself out in the order it was asked for. std::mutex
// lets a thread that just unlocked take it again before one that has been
// waiting, so one busy counter could keep writing while the others wait.
//
// Thread safety: lock() and unlock() may be called from several threads at
// once; meets BasicLockable, for std::unique_lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qs::network {

class FairTurns {
 public:
  // Waits for every turn asked for earlier to end.
  void lock();
  // Ends the current turn; only its holder may call it.
  void unlock();

 private:
  std::mutex mu_;
  std::condition_variable turn_changed_;
  uint64_t next_ticket_ = 0;
  uint64_t now_serving_ = 0;
};

}  // namespace qs::network
