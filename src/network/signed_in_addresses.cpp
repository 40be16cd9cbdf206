/*
 * Keeps the time each address was last noted; note() renews it and makes room when the map is
 * full, while contains() only reads it, so asking does not prolong the week.
 */
#include "network/signed_in_addresses.h"

#include <algorithm>

namespace qs::network {

SignedInAddresses::SignedInAddresses(SteadyNow now) : now_(std::move(now)) {}

std::chrono::steady_clock::time_point SignedInAddresses::now() const {
  return now_ ? now_() : std::chrono::steady_clock::now();
}

void SignedInAddresses::note(const std::string& address) {
  const auto at = now();
  const std::lock_guard<std::mutex> lock(mu_);
  // A known address is renewed before the room check, so it pushes no other out.
  if (auto it = seen_.find(address); it != seen_.end()) {
    it->second = at;
    return;
  }
  if (seen_.size() >= kMaxAddresses) {
    std::erase_if(seen_, [&](const auto& e) { return at - e.second > kRemembered; });
  }
  if (seen_.size() >= kMaxAddresses) {
    seen_.erase(std::ranges::min_element(seen_, {}, [](const auto& e) { return e.second; }));
  }
  seen_.emplace(address, at);
}

bool SignedInAddresses::contains(const std::string& address) const {
  const auto at = now();
  const std::lock_guard<std::mutex> lock(mu_);
  const auto it = seen_.find(address);
  // Old entries are swept only when the map is full, so the age is checked here too.
  return it != seen_.end() && at - it->second <= kRemembered;
}

}  // namespace qs::network
