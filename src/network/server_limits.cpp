#include "network/server_limits.h"

namespace qs::network {

bool BoundedQueue::try_enter() {
  std::size_t now = inside_.load();
  do {
    if (now >= capacity_) return false;
  } while (!inside_.compare_exchange_weak(now, now + 1));
  return true;
}

bool LargeTurns::take() {
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait(lock, [this] { return held_ < turns_ || stalled_ == held_; });
  if (held_ == turns_) return false;
  ++held_;
  return true;
}

void LargeTurns::release() {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    --held_;
  }
  changed_.notify_all();
}

void LargeTurns::set_stalled(bool stalled) {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    stalled ? ++stalled_ : --stalled_;
  }
  changed_.notify_all();
}

bool LargeTurns::stalled() const {
  const std::lock_guard<std::mutex> lock(mu_);
  return held_ == turns_ && stalled_ == held_;
}

bool AnswerBudget::hold(std::size_t bytes) {
  if (bytes <= kLargeAnswer) {
    held_ += bytes;
    return true;
  }
  std::size_t now = held_large_.load();
  do {
    // One large answer is always let through, however large: a shop's
    // whole register must be answerable.
    if (now > 0 && now + bytes > budget_) return false;
  } while (!held_large_.compare_exchange_weak(now, now + bytes));
  held_ += bytes;
  return true;
}

void AnswerBudget::release(std::size_t bytes) {
  if (bytes == 0) return;
  held_ -= bytes;
  if (bytes > kLargeAnswer) {
    held_large_ -= bytes;
    large_released_ = true;
  }
}

void AnswerBudget::learn(std::string_view command, std::size_t bytes, bool known) {
  if (bytes <= kLargeAnswer || !known) return;
  const std::lock_guard<std::mutex> lock(mu_);
  large_commands_.emplace(command);
}

bool AnswerBudget::known_large(std::string_view command) const {
  const std::lock_guard<std::mutex> lock(mu_);
  return large_commands_.contains(command);
}

}  // namespace qs::network
