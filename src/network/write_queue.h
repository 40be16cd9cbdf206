// The one thread that runs the calls that write, and their order. SQLite
// lets one writer in at a time, and waiting in its busy loop would let
// newcomers overtake, so writes queue here instead, served fairly between
// their callers (an account, or an address for a call without one): each
// write takes the turn after its caller's previous one, and a caller with
// nothing waiting takes the next turn, so a write waits behind at most one
// write of each other caller, however many those have queued. One
// account's burst of writes (up to its share of calls at once) never
// stands ahead of another counter's single write; each caller's own
// writes run in the order they came.
//
// Thread safety: every member may be called from several threads at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

namespace qs::network {

class WriteQueue {
 public:
  WriteQueue();
  // Runs what was posted, then ends its thread (join()).
  ~WriteQueue();
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  // Runs `call` on the writing thread in `caller`'s turn.
  void post(const std::string& caller, std::function<void()> call);
  // Runs every call posted before it, then ends the thread; calls posted
  // after it are not run.
  void join();

  // The calls waiting for their turn, the one running not counted.
  std::size_t waiting() const;

 private:
  void run();

  mutable std::mutex mu_;
  std::condition_variable posted_;
  // The waiting calls by their turn, then by their arrival.
  std::map<std::pair<uint64_t, uint64_t>, std::function<void()>> calls_;
  // The turn of the call running (or run last), and for each caller whose
  // writes reach past it, the turn of its next write.
  uint64_t turn_ = 0;
  std::unordered_map<std::string, uint64_t> next_turn_;
  uint64_t arrivals_ = 0;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace qs::network
