/*
 * Runs posted work on threads that share two lines under one mutex: post() adds an item and wakes
 * one thread, and the destructor sets ending_ and wakes them all.
 */
#include "network/sign_in_queue.h"

#include <algorithm>
#include <utility>

namespace qs::network {

SignInQueue::SignInQueue(std::size_t threads) {
  for (std::size_t i = 0; i < std::max<std::size_t>(1, threads); ++i) {
    threads_.emplace_back([this] { run(); });
  }
}

SignInQueue::~SignInQueue() {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    ending_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void SignInQueue::post(bool known, std::function<void()> work) {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    (known ? known_ : strangers_).push_back(std::move(work));
  }
  ready_.notify_one();
}

void SignInQueue::run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(mu_);
      ready_.wait(lock, [this] { return ending_ || !known_.empty() || !strangers_.empty(); });
      // Chosen anew for each item, so a known address waits only for work already taken.
      auto& line = !known_.empty() ? known_ : strangers_;
      if (line.empty()) return;  // ending, and nothing left
      work = std::move(line.front());
      line.pop_front();
    }
    // Runs with mu_ released, so other threads can post and take work meanwhile.
    work();
  }
}

}  // namespace qs::network
