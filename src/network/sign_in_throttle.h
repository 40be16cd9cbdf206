// Slows down password guessing over the network: after a few failed
// sign-ins from one address, the next attempt from it is refused until a
// waiting time has passed since the last one, doubling with every further
// failure up to a minute. A quarter of an hour without failures forgets the
// address. A success takes back only its own attempt: earlier failures stay,
// so signing in with one known password between guesses at another account
// does not reset the count.
//
// Thread safety: every member may be called from several threads at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "network/sessions.h"

namespace qs::network {

class SignInThrottle {
 public:
  // Failures allowed before any waiting time.
  static constexpr int kFreeFailures = 5;
  static constexpr std::chrono::seconds kLongestWait{60};
  static constexpr std::chrono::minutes kForgetAfter{15};

  // `now` replaces the steady clock in tests; `max_addresses` bounds memory.
  explicit SignInThrottle(SteadyNow now = {}, std::size_t max_addresses = 4096);

  // Zero when `address` may try now, and the attempt then counts as a
  // failure until succeeded() says otherwise, so that attempts sent side by
  // side cannot outrun the count; otherwise the whole seconds it must still
  // wait (at least 1), and nothing is counted.
  int64_t begin_attempt(const std::string& address);

  // The attempt begun for `address` signed in: it no longer counts as a
  // failure. Failures of other attempts from the address still count.
  void succeeded(const std::string& address);

 private:
  struct Entry {
    int failures = 0;
    std::chrono::steady_clock::time_point last_failure;
  };

  std::chrono::steady_clock::time_point now() const;
  static std::chrono::seconds wait_after(int failures);

  const SteadyNow now_;
  const std::size_t max_addresses_;
  std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace qs::network
