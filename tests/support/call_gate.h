// Holds LAN calls in progress at a point of their own (the server's clock,
// which every call reads), never by a database lock that a busy timeout
// would end: while the gate is shut, a call that reaches it waits there if
// the gate's rule lets it hold one more, and every held call goes on when
// the gate opens.
//
// Thread safety: every member may be called from any thread; the rule is
// called under the gate's lock, from the threads that reach the gate.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>

namespace qs::testing {

class CallGate {
 public:
  // Where a call reaches the gate.
  void pass() {
    std::unique_lock<std::mutex> lock(mu_);
    if (!shut_ || !holds_another_(held_)) return;
    ++held_;
    changed_.wait(lock, [&] { return !shut_; });
    --held_;
  }

  // Shuts the gate: a call that reaches it is held while `holds_another`,
  // given how many are held, says so.
  void shut(std::function<bool(std::size_t held)> holds_another) {
    const std::lock_guard<std::mutex> lock(mu_);
    holds_another_ = std::move(holds_another);
    shut_ = true;
  }

  void open() {
    const std::lock_guard<std::mutex> lock(mu_);
    shut_ = false;
    changed_.notify_all();
  }

  // How many calls it holds.
  std::size_t holds() {
    const std::lock_guard<std::mutex> lock(mu_);
    return held_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::function<bool(std::size_t)> holds_another_;
  bool shut_ = false;
  std::size_t held_ = 0;
};

}  // namespace qs::testing
