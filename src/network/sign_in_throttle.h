// Slows down password guessing over the network: after a few failed
// sign-ins from one address, the next attempt from it is refused until a
// waiting time has passed since the last attempt, doubling with every further
// failure up to a minute. A quarter of an hour without failures forgets the
// address. A success takes back only its own attempt: earlier failures stay,
// so signing in with one known password between guesses at another account
// does not reset the count.
//
// Attempts whose password is still being checked are counted apart: while
// they could still all fail, no further attempt from the address begins
// (it is told to try again in a second), so attempts sent side by side
// cannot outrun the count, and correct ones sent together are never
// answered as failures.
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

  // Whether an attempt from `address` may begin now. When it may, it is
  // under way until finished() is called for it.
  struct Turn {
    int64_t wait_seconds = 0;  // > 0: refused, after too many failures
    bool crowded = false;      // refused: too many attempts under way
    bool go() const { return wait_seconds == 0 && !crowded; }
  };
  Turn begin_attempt(const std::string& address);

  // The attempt begun for `address` has ended, signed in or not; a failure
  // counts from now.
  void finished(const std::string& address, bool signed_in);

 private:
  struct Entry {
    int failures = 0;
    int under_way = 0;
    // The last attempt begun or failure counted.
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
