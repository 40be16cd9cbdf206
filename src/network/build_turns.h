// Turns at reading the rows of whole lists for callers that hold more than
// a few of them. Every list reads its rows as fast as the database gives
// them, each on a thread of its own: sixty-four registers of a large shop
// read side by side took every core the server had, and the shop's writes
// and the other counters' lists, running on threads of the same weight,
// waited behind them (a create_order's p99 went from a few hundred
// milliseconds to seconds). A caller's first lists read freely; a list of
// a caller that holds more reads a piece at a time, and only while it
// holds one of a few turns, which go round the callers that wait for one,
// each caller in turn whatever the number of its lists, and are given back
// after each piece. So the lists of a few accounts asking many at once
// take no more than those few threads' worth of the machine between them,
// and share it equally, while every counter's own list and every write
// goes on at its own pace.
//
// Thread safety: every member may be called from several threads at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qs::network {

class BuildTurns {
 public:
  explicit BuildTurns(std::size_t turns) : turns_(turns) {}

  // Waits until `caller` has a turn, checking `ended` at least every tenth
  // of a second: false, with no turn taken, once it is true.
  bool take(const std::string& caller, const std::function<bool()>& ended);
  // Gives back a turn taken: the next caller in the round that waits gets it.
  void give_back();

  // The turns held now, and the lists waiting for one (for tests).
  std::size_t held() const;
  std::size_t waiting() const;

 private:
  struct Waiter {
    bool granted = false;
  };
  // Hands free turns to the waiting callers, one caller after another;
  // under mu_.
  void hand_out();

  const std::size_t turns_;
  mutable std::mutex mu_;
  std::condition_variable granted_;
  std::size_t held_ = 0;
  // The callers that wait, in their round, and each one's waiters, oldest
  // first.
  std::deque<std::string> round_;
  std::unordered_map<std::string, std::deque<Waiter*>> waiting_;
};

}  // namespace qs::network
