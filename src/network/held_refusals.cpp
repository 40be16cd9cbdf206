#include "network/held_refusals.h"

#include <sys/socket.h>

#include <utility>
#include <vector>

namespace qs::network {

void reset_connection(UniqueFd socket) {
  const linger at_once{.l_onoff = 1, .l_linger = 0};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
}

HeldRefusals::HeldRefusals(std::size_t at_most, std::chrono::milliseconds hold)
    : at_most_(at_most), hold_(hold), thread_([this] { run(); }) {}

HeldRefusals::~HeldRefusals() {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    ending_ = true;
  }
  changed_.notify_one();
  thread_.join();
  reset_all();
}

void HeldRefusals::refuse(UniqueFd socket) {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    if (held_.size() < at_most_ && !ending_) {
      held_.push_back({std::move(socket), Clock::now() + hold_});
      // Only a hold that was alone changes when the thread must wake.
      if (held_.size() > 1) return;
    }
  }
  if (socket.valid()) return reset_connection(std::move(socket));
  changed_.notify_one();
}

void HeldRefusals::reset_all() {
  std::deque<Held> all;
  {
    const std::lock_guard<std::mutex> lock(mu_);
    all.swap(held_);
  }
  for (Held& h : all) reset_connection(std::move(h.socket));
}

std::size_t HeldRefusals::held() const {
  const std::lock_guard<std::mutex> lock(mu_);
  return held_.size();
}

void HeldRefusals::run() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!ending_) {
    if (held_.empty()) {
      changed_.wait(lock);
      continue;
    }
    if (const Clock::time_point first = held_.front().due; Clock::now() < first) {
      changed_.wait_until(lock, first);
      continue;
    }
    // Every one due now, reset outside the lock: a reset takes a while.
    std::vector<UniqueFd> due;
    const auto now = Clock::now();
    while (!held_.empty() && held_.front().due <= now) {
      due.push_back(std::move(held_.front().socket));
      held_.pop_front();
    }
    lock.unlock();
    for (UniqueFd& socket : due) reset_connection(std::move(socket));
    lock.lock();
  }
}

}  // namespace qs::network
