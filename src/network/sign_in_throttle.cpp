#include "network/sign_in_throttle.h"

#include <algorithm>

namespace qs::network {

SignInThrottle::SignInThrottle(SteadyNow now, std::size_t max_addresses)
    : now_(std::move(now)), max_addresses_(max_addresses) {}

std::chrono::steady_clock::time_point SignInThrottle::now() const {
  return now_ ? now_() : std::chrono::steady_clock::now();
}

std::chrono::seconds SignInThrottle::wait_after(int failures) {
  if (failures < kFreeFailures) return std::chrono::seconds(0);
  const int doublings = std::min(failures - kFreeFailures, 6);
  return std::min(std::chrono::seconds(int64_t{1} << doublings), kLongestWait);
}

int64_t SignInThrottle::begin_attempt(const std::string& address) {
  const auto at = now();
  const std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(address);
  if (it != entries_.end() && at - it->second.last_failure > kForgetAfter) {
    entries_.erase(it);
    it = entries_.end();
  }
  if (it != entries_.end()) {
    const auto ready = it->second.last_failure + wait_after(it->second.failures);
    if (at < ready) {
      return std::max<int64_t>(std::chrono::ceil<std::chrono::seconds>(ready - at).count(), 1);
    }
  } else {
    if (entries_.size() >= max_addresses_) {
      std::erase_if(entries_,
                    [&](const auto& e) { return at - e.second.last_failure > kForgetAfter; });
    }
    if (entries_.size() >= max_addresses_) {
      entries_.erase(std::ranges::min_element(entries_, {},
                                              [](const auto& e) { return e.second.last_failure; }));
    }
    it = entries_.emplace(address, Entry{}).first;
  }
  it->second.failures += 1;
  it->second.last_failure = at;
  return 0;
}

void SignInThrottle::succeeded(const std::string& address) {
  const std::lock_guard<std::mutex> lock(mu_);
  const auto it = entries_.find(address);
  if (it == entries_.end()) return;
  if (--it->second.failures <= 0) entries_.erase(it);
}

}  // namespace qs::network
