/*
 * Runs queued jobs on a fixed set of threads, each looping in run() and sleeping on ready_ while
 * there is nothing to do.
 */
#include "network/command_workers.h"

#include <algorithm>

namespace qs::network {

CommandWorkers::CommandWorkers(std::size_t threads) {
  // With no threads, submitted jobs would never run.
  threads = std::max<std::size_t>(threads, 1);
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

CommandWorkers::~CommandWorkers() {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void CommandWorkers::submit(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void CommandWorkers::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mu_);
      ready_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
      // Empty here means closing; while jobs remain, closing threads go on taking them.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Run outside the lock, so other threads can take jobs meanwhile.
    job();
  }
}

}  // namespace qs::network
