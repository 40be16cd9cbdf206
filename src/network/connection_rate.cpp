#include "network/connection_rate.h"

#include <algorithm>

namespace qs::network {

ConnectionRate::ConnectionRate(double per_second, double burst, SteadyNow now)
    : per_second_(per_second), burst_(burst), now_(std::move(now)) {}

std::chrono::steady_clock::time_point ConnectionRate::now() const {
  return now_ ? now_() : std::chrono::steady_clock::now();
}

double ConnectionRate::refilled(const Bucket& b, std::chrono::steady_clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - b.at).count();
  return std::min(burst_, b.tokens + seconds * per_second_);
}

bool ConnectionRate::take(const std::string& address) {
  const auto at = now();
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= kMaxAddresses) forget_idle();
    if (buckets_.size() >= kMaxAddresses) return false;
    it = buckets_.emplace(address, Bucket{burst_, at}).first;
  }
  Bucket& b = it->second;
  b.tokens = refilled(b, at);
  b.at = at;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

void ConnectionRate::forget_idle() {
  const auto at = now();
  std::erase_if(buckets_, [&](const auto& e) { return refilled(e.second, at) >= burst_; });
}

}  // namespace qs::network
