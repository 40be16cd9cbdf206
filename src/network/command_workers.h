// The threads that run the LAN server's calls: a fixed number, taking jobs
// in the order they were submitted, so that every counter's request waits
// only for the ones that came before it.
//
// Thread safety: submit() may be called from several threads at once. The
// destructor runs every job already submitted, then joins the threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qs::network {

class CommandWorkers {
 public:
  // `threads` of at least 1.
  explicit CommandWorkers(std::size_t threads);
  ~CommandWorkers();
  CommandWorkers(const CommandWorkers&) = delete;
  CommandWorkers& operator=(const CommandWorkers&) = delete;

  // A job must not throw; it runs on one of the threads.
  void submit(std::function<void()> job);

 private:
  void run();

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qs::network
