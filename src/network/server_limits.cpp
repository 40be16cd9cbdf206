#include "network/server_limits.h"

namespace qs::network {

bool BoundedQueue::try_enter() {
  std::size_t now = inside_.load();
  do {
    if (now >= capacity_) return false;
  } while (!inside_.compare_exchange_weak(now, now + 1));
  return true;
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

}  // namespace qs::network
