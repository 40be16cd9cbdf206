/*
 * Decides for each address whether a sign-in attempt may start. An attempt let in by
 * begin_attempt() raises under_way, and finished() must follow to lower it again; a refused one
 * changes no count. The limit looks at failures and attempts under way together.
 */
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
  // 5 failures give 1 second, 6 give 2, 10 give 32; from 11 on the 64 is cut to 60. The bound also
  // keeps the shift small.
  const int doublings = std::min(failures - kFreeFailures, 6);
  return std::min(std::chrono::seconds(int64_t{1} << doublings), kLongestWait);
}

SignInThrottle::Turn SignInThrottle::begin_attempt(const std::string& address) {
  const auto at = now();
  const std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(address);
  // An entry with attempts under way is not dropped for its age, since finished() still has to
  // count them.
  if (it != entries_.end() && it->second.under_way == 0 &&
      at - it->second.last_failure > kForgetAfter) {
    entries_.erase(it);
    it = entries_.end();
  }
  if (it != entries_.end()) {
    const Entry& e = it->second;
    const auto ready = e.last_failure + wait_after(e.failures);
    if (e.failures >= kFreeFailures && at < ready) {
      // Rounded up to at least 1, because 0 would read as leave to go: 200 ms left is told as 1
      // second.
      return {std::max<int64_t>(std::chrono::ceil<std::chrono::seconds>(ready - at).count(), 1),
              false};
    }
    // Were every attempt under way to fail, the address would have to wait.
    if (e.failures + e.under_way >= kFreeFailures && e.under_way > 0) return {0, true};
  } else {
    if (entries_.size() >= max_addresses_) {
      std::erase_if(entries_, [&](const auto& e) {
        return e.second.under_way == 0 && at - e.second.last_failure > kForgetAfter;
      });
    }
    if (entries_.size() >= max_addresses_) {
      entries_.erase(std::ranges::min_element(entries_, {},
                                              [](const auto& e) { return e.second.last_failure; }));
    }
    it = entries_.emplace(address, Entry{0, 0, at}).first;
  }
  it->second.under_way += 1;
  // The wait counts from the last attempt, so a success between guesses
  // does not let the next guess in at once.
  it->second.last_failure = at;
  return {};
}

void SignInThrottle::finished(const std::string& address, bool signed_in) {
  const auto at = now();
  const std::lock_guard<std::mutex> lock(mu_);
  const auto it = entries_.find(address);
  if (it == entries_.end()) return;  // forgotten to make room meanwhile
  Entry& e = it->second;
  // An entry dropped for room and made anew may count fewer attempts than finish, so the count
  // stops at zero.
  e.under_way = std::max(e.under_way - 1, 0);
  if (!signed_in) {
    e.failures += 1;
    e.last_failure = at;
  }
  // An entry with both counts at zero holds nothing worth keeping.
  if (e.failures == 0 && e.under_way == 0) entries_.erase(it);
}

}  // namespace qs::network
