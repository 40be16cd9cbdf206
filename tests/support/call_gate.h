// Holds LAN calls in progress at a point of their own (the server's clock,
// which every call reads), never by a database lock that a busy timeout
// would end: while the gate is shut, a call that reaches it waits there if
// the gate's rule lets it hold one more, and every held call goes on when
// the gate opens. A shut gate opens again when the scope that shut it ends,
// however the test leaves it: a failed assertion then fails the test
// instead of leaving the server's threads held while its stop waits for
// them.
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

  // Opens the gate it was given when it goes.
  class Shut {
   public:
    explicit Shut(CallGate& gate) : gate_(&gate) {}
    Shut(const Shut&) = delete;
    Shut& operator=(const Shut&) = delete;
    ~Shut() { gate_->open(); }

   private:
    CallGate* gate_;
  };

  // Shuts the gate until open() or the end of the answer's scope: a call
  // that reaches it is held while `holds_another`, given how many are held,
  // says so.
  [[nodiscard]] Shut shut(std::function<bool(std::size_t held)> holds_another) {
    {
      const std::lock_guard<std::mutex> lock(mu_);
      holds_another_ = std::move(holds_another);
      shut_ = true;
    }
    return Shut(*this);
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
