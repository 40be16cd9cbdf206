// The addresses from which someone signed in, or called with a live
// session, within the last week: the shop's own counters. When places run
// short, their connections go after every other address's (place_order.h),
// and places on the sign-in threads are kept for them. The week counts from
// the last such call, and outlasts the session's own idle limit: a counter
// whose session ended overnight, or with a restart of the server, signs in
// again as one of the shop's. One object serves every run of the server in
// a program (LanServerSlot).
//
// Thread safety: every member may be called from several threads at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "network/sessions.h"

namespace qs::network {

class SignedInAddresses {
 public:
  // A shop closed for a long weekend still finds its counters known.
  static constexpr std::chrono::hours kRemembered{24 * 7};
  // More counters than any shop has; beyond it the longest unseen goes.
  static constexpr std::size_t kMaxAddresses = 1024;

  // `now` replaces the steady clock in tests.
  explicit SignedInAddresses(SteadyNow now = {});

  // `address` signed in, or called with a live session, now.
  void note(const std::string& address);
  bool contains(const std::string& address) const;

 private:
  std::chrono::steady_clock::time_point now() const;

  const SteadyNow now_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> seen_;
};

}  // namespace qs::network
