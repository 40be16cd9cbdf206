// The addresses from which someone signed in, or called with a live
// session, within the last hours: the shop's own counters. When every place
// for a connection is taken, the server makes room for them by closing idle
// connections of other addresses, never theirs.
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
  // As long as a session may stay idle.
  static constexpr std::chrono::hours kRemembered{12};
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
