// The LAN server's bounds on what callers can make it hold: places that
// take only so many calls, and the budget of answer text held in memory
// until the clients take it.
//
// Thread safety: every member may be called from several threads at once.
#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>

namespace qs::network {

// At most `capacity` calls waiting or running; beyond it a caller is
// refused at once.
class BoundedQueue {
 public:
  explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}
  // True when there was room: the caller must leave() once done (and only
  // then: asserted).
  bool try_enter();
  void leave() {
    [[maybe_unused]] const std::size_t before = inside_--;
    assert(before > 0 && "leave() follows a try_enter() that let the caller in");
  }
  std::size_t inside() const { return inside_; }

 private:
  const std::size_t capacity_;
  std::atomic<std::size_t> inside_{0};
};

// Answers waiting to be taken by their clients. Each is counted from the
// moment it is built until it has been written or dropped (at the write
// deadline, or when the connection ends). An answer above kLargeAnswer is
// held only while the large answers together stay within the budget, or
// when it is the only one (a register larger than the budget can still be
// answered); otherwise the caller answers "busy" (503) in its place.
// Smaller answers are always held: there are at most as many of them as
// connections.
class AnswerBudget {
 public:
  static constexpr std::size_t kLargeAnswer = std::size_t{1} << 20;

  explicit AnswerBudget(std::size_t budget) : budget_(budget) {}

  // True when the answer of `bytes` may be held (and it now counts).
  bool hold(std::size_t bytes);
  // Counts an answer that is held whatever the budget (a short refusal).
  void hold_anyway(std::size_t bytes) { held_ += bytes; }
  void release(std::size_t bytes);
  std::size_t held() const { return held_; }
  // True once since the last call when a large answer was released: the
  // moment to hand freed memory back to the system.
  bool take_large_release() { return large_released_.exchange(false); }
  // A large answer that was written as it was made has let go of what it
  // was made from: a moment to hand memory back, too.
  void note_large_release() { large_released_ = true; }

 private:
  const std::size_t budget_;
  std::atomic<std::size_t> held_{0};
  std::atomic<std::size_t> held_large_{0};
  std::atomic<bool> large_released_{false};
};

}  // namespace qs::network
