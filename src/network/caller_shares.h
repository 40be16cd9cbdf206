// What one caller may hold of the LAN server at once: its share of the
// threads that run calls. A caller is named by a key: an account (calls
// that carry a live session) or an address (a computer; list_places.h).
//
// A call beyond its caller's share of threads waits for one of that
// caller's own calls to end and then takes its turn, oldest first, holding
// no thread meanwhile; other callers' calls never wait behind it, so one
// account's flood leaves every other counter the rest of the threads.
//
// Thread safety: every member may be called from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qs::network {

class CallerShares {
 public:
  explicit CallerShares(std::size_t share) : share_(share) {}

  // True when `caller` holds fewer than its share: it now holds one more,
  // and its call goes ahead at once. Otherwise `later` is kept and called
  // (on the thread of a leave()) once one of the caller's calls has ended:
  // the waiting call then holds that one's place.
  bool enter(const std::string& caller, std::function<void()> later);
  // One of `caller`'s calls has ended: its oldest waiting call goes ahead
  // in its place, or the caller holds one fewer.
  void leave(const std::string& caller);
  // The calls `caller` holds now, those waiting for its turn not counted.
  std::size_t held(const std::string& caller);

 private:
  struct Holder {
    std::size_t held = 0;
    std::deque<std::function<void()>> waiting;
  };

  const std::size_t share_;
  std::mutex mu_;
  std::unordered_map<std::string, Holder> holders_;
};

// The keys of callers.
std::string account_caller(int64_t account);
std::string address_caller(const std::string& address);

}  // namespace qs::network
