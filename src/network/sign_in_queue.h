// The sign-ins waiting for the LAN server's sign-in threads, in two lines:
// those from addresses that signed in before (the shop's counters,
// signed_in_addresses.h) go ahead of every stranger's, so that a flood of
// strangers' sign-ins delays a counter's by one password check at most.
// Each line keeps its order.
//
// Thread safety: post() may be called from any thread; the destructor
// runs what is queued, then joins the threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qs::network {

class SignInQueue {
 public:
  // Starts `threads` threads (at least one) that run the sign-ins.
  explicit SignInQueue(std::size_t threads);
  ~SignInQueue();
  SignInQueue(const SignInQueue&) = delete;
  SignInQueue& operator=(const SignInQueue&) = delete;

  // Queues `work`; `known`: its address signed in before.
  void post(bool known, std::function<void()> work);

 private:
  void run();

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> known_;
  std::deque<std::function<void()>> strangers_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qs::network
