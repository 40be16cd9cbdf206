// How fast each address opens new connections: a bucket per address that
// holds up to `burst` openings and refills at `per_second`. While the
// server's places run short, or connections pile up in the queue the
// system holds for it, an address without a session that opens connections
// faster than that is refused, before a connection is set up for it (held
// a while, then reset: held_refusals.h): a device that reopens every
// connection as soon as it closes then costs the server one accept each
// time, at most once a hold, and the queue keeps moving, so that a
// counter's new connection is taken within moments.
//
// Thread safety: none; the server's acceptor alone uses it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "network/sessions.h"

namespace qs::network {

class ConnectionRate {
 public:
  // Addresses remembered at most; beyond it an unknown address is refused
  // until buckets fill up again (forget_idle()). A shop's network has far
  // fewer machines.
  static constexpr std::size_t kMaxAddresses = 8192;

  // `now` replaces the steady clock in tests.
  ConnectionRate(double per_second, double burst, SteadyNow now = {});

  // True when `address` may open one more connection now; it then counts.
  bool take(const std::string& address);
  // Forgets the addresses whose bucket is full again: they are as good as
  // new.
  void forget_idle();
  std::size_t addresses() const { return buckets_.size(); }

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;  // when `tokens` was counted
  };
  double refilled(const Bucket& b, std::chrono::steady_clock::time_point now) const;
  std::chrono::steady_clock::time_point now() const;

  const double per_second_;
  const double burst_;
  const SteadyNow now_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace qs::network
