#include "network/held_refusals.h"

#include <sys/socket.h>

#include <cmath>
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
      // The golden ratio's steps spread the holds evenly, whatever their
      // number, with no two in a row close.
      constexpr double kStep = 0.6180339887498949;
      const double share = 0.5 + std::fmod(static_cast<double>(refused_++) * kStep, 1.0);
      const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(hold_ * share);
      const auto at = held_.emplace(due, std::move(socket));
      // Only a hold that comes first changes when the thread must wake.
      if (at != held_.begin()) return;
    }
  }
  if (socket.valid()) return reset_connection(std::move(socket));
  changed_.notify_one();
}

void HeldRefusals::reset_all() {
  std::multimap<Clock::time_point, UniqueFd> all;
  {
    const std::lock_guard<std::mutex> lock(mu_);
    all.swap(held_);
  }
  for (auto& [due, socket] : all) reset_connection(std::move(socket));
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
    if (const Clock::time_point first = held_.begin()->first; Clock::now() < first) {
      changed_.wait_until(lock, first);
      continue;
    }
    // Every one due now, reset outside the lock: a reset takes a while.
    std::vector<UniqueFd> due;
    const auto now = Clock::now();
    while (!held_.empty() && held_.begin()->first <= now) {
      due.push_back(std::move(held_.begin()->second));
      held_.erase(held_.begin());
    }
    lock.unlock();
    for (UniqueFd& socket : due) reset_connection(std::move(socket));
    lock.lock();
  }
}

}  // namespace qs::network
