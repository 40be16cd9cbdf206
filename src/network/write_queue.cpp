/*
 * Posting threads put calls into an ordered map under one mutex, and the single thread in run()
 * takes them from its front and runs them unlocked. A call's place is fixed when it is posted: by
 * its turn first, then by its arrival number. join() sets a flag that refuses later calls while
 * the loop empties the map.
 */
#include "network/write_queue.h"

#include <algorithm>

#include "core/exception_guard.h"

namespace qs::network {

// thread_ is declared last, so the other members exist before run() uses them.
WriteQueue::WriteQueue() : thread_([this] { run(); }) {}

WriteQueue::~WriteQueue() { join(); }

void WriteQueue::post(const std::string& caller, std::function<void()> call) {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    if (ending_) return;
    uint64_t& next = next_turn_[caller];
    // With turn_ at 5, three posts by one new caller get turns 5, 6 and 7; another newcomer then
    // gets 5 and runs before the second of them.
    const uint64_t turn = std::max(turn_, next);
    next = turn + 1;
    calls_.emplace(std::pair{turn, arrivals_++}, std::move(call));
  }
  posted_.notify_one();
}

void WriteQueue::join() {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    ending_ = true;
  }
  posted_.notify_one();
  if (thread_.joinable()) thread_.join();
}

std::size_t WriteQueue::waiting() const {
  const std::lock_guard<std::mutex> lock(mu_);
  return calls_.size();
}

void WriteQueue::run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    posted_.wait(lock, [this] { return ending_ || !calls_.empty(); });
    // Empty here only when ending_ is set, so queued calls still run first.
    if (calls_.empty()) return;
    auto first = calls_.begin();
    turn_ = first->first.first;
    std::function<void()> call = std::move(first->second);
    calls_.erase(first);
    // A caller whose next turn is not ahead of this one takes the next
    // turn anyway: it need not be remembered.
    std::erase_if(next_turn_, [this](const auto& caller) { return caller.second <= turn_; });
    lock.unlock();
    run_guarded("the writing thread", call);
    lock.lock();
  }
}

}  // namespace qs::network
