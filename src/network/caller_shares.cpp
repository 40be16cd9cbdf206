/*
 * Counts each caller's running calls and queues those beyond its share. Each call that went ahead,
 * at once or through its kept function, owes one leave().
 */
#include "network/caller_shares.h"

#include <utility>

namespace qs::network {

bool CallerShares::enter(const std::string& caller, std::function<void()> later) {
  const std::lock_guard<std::mutex> lock(mu_);
  Holder& holder = holders_[caller];
  if (holder.held < share_) {
    ++holder.held;
    return true;
  }
  holder.waiting.push_back(std::move(later));
  return false;
}

void CallerShares::leave(const std::string& caller) {
  std::function<void()> next;
  {
    const std::lock_guard<std::mutex> lock(mu_);
    const auto it = holders_.find(caller);
    if (it == holders_.end()) return;
    Holder& holder = it->second;
    // The place passes on without touching the count: with a share of 2 and one call waiting, held
    // stays 2, so no newcomer can slip in between.
    if (!holder.waiting.empty()) {
      next = std::move(holder.waiting.front());
      holder.waiting.pop_front();
    } else if (--holder.held == 0) {
      // Idle callers are dropped, so the map does not grow with every key seen.
      holders_.erase(it);
    }
  }
  // Called after the lock: it may enter or leave again.
  if (next) next();
}

std::size_t CallerShares::held(const std::string& caller) {
  const std::lock_guard<std::mutex> lock(mu_);
  const auto it = holders_.find(caller);
  return it == holders_.end() ? 0 : it->second.held;
}

std::string account_caller(int64_t account) { return "account " + std::to_string(account); }

std::string address_caller(const std::string& address) { return "address " + address; }

}  // namespace qs::network
