#include "network/fair_turns.h"

namespace qs::network {

void FairTurns::lock() {
  std::unique_lock<std::mutex> lock(mu_);
  const uint64_t ticket = next_ticket_++;
  turn_changed_.wait(lock, [&] { return now_serving_ == ticket; });
}

void FairTurns::unlock() {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    ++now_serving_;
  }
  turn_changed_.notify_all();
}

}  // namespace qs::network
