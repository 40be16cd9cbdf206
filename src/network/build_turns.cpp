/*
 * Grants a fixed number of turns to waiting callers. take() queues a pointer to a Waiter on its
 * own stack; hand_out() sets its flag and unlinks it. A caller stands in round_ once, exactly
 * while it has a queue in waiting_.
 */
#include "network/build_turns.h"

#include <algorithm>
#include <chrono>

namespace qs::network {

bool BuildTurns::take(const std::string& caller, const std::function<bool()>& ended) {
  std::unique_lock<std::mutex> lock(mu_);
  Waiter me;
  auto& queue = waiting_[caller];
  if (queue.empty()) round_.push_back(caller);
  queue.push_back(&me);
  hand_out();
  while (!me.granted) {
    granted_.wait_for(lock, std::chrono::milliseconds(100));
    if (me.granted || !ended()) continue;
    // Gone from the round before it was handed a turn.
    auto& mine = waiting_[caller];
    // Not granted under the lock means &me is still queued, so find succeeds; left there, it would
    // dangle after the return.
    mine.erase(std::find(mine.begin(), mine.end(), &me));
    if (mine.empty()) {
      waiting_.erase(caller);
      round_.erase(std::find(round_.begin(), round_.end(), caller));
    }
    return false;
  }
  return true;
}

void BuildTurns::give_back() {
  const std::lock_guard<std::mutex> lock(mu_);
  --held_;
  hand_out();
}

std::size_t BuildTurns::held() const {
  const std::lock_guard<std::mutex> lock(mu_);
  return held_;
}

std::size_t BuildTurns::waiting() const {
  const std::lock_guard<std::mutex> lock(mu_);
  std::size_t n = 0;
  for (const auto& [caller, queue] : waiting_) n += queue.size();
  return n;
}

void BuildTurns::hand_out() {
  bool any = false;
  // With one turn, and two lists of A and one of B waiting, grants go A, B, A.
  while (held_ < turns_ && !round_.empty()) {
    const std::string caller = std::move(round_.front());
    round_.pop_front();
    auto it = waiting_.find(caller);
    it->second.front()->granted = true;
    it->second.pop_front();
    ++held_;
    any = true;
    // A caller with more lists waiting goes to the round's end.
    if (it->second.empty()) {
      waiting_.erase(it);
    } else {
      round_.push_back(caller);
    }
  }
  // All waiters share granted_, so waking one could miss the one granted.
  if (any) granted_.notify_all();
}

}  // namespace qs::network
