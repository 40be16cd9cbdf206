// Connections refused for their address's pace of new connections (see
// LanServer::State::take), held open a while before their reset. A client
// that opens a connection again as soon as one is refused comes back, once
// refused at once, thousands of times a second: each reopening waits in the
// system's queue ahead of a counter's new connection, and each reset costs
// the thread that sends it a tenth of a millisecond and more. Held, each of
// its connections comes back at most once a hold, and the resets are sent
// by a thread of their own, not the acceptor's. The holds are spread
// between half and one and a half `hold`, so that connections refused
// together (a flood's, once) are not reset together and do not come back
// as one burst each time. Beyond `at_most` held, a refused connection is
// reset at once.
//
// Thread safety: every member may be called from several threads at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "core/unique_fd.h"

namespace qs::network {

class HeldRefusals {
 public:
  HeldRefusals(std::size_t at_most, std::chrono::milliseconds hold);
  // Resets every connection still held, then ends its thread.
  ~HeldRefusals();
  HeldRefusals(const HeldRefusals&) = delete;
  HeldRefusals& operator=(const HeldRefusals&) = delete;

  // Takes `socket`, a connection just accepted, and resets it once its hold
  // has passed, or at once when `at_most` are held already.
  void refuse(UniqueFd socket);
  // Resets every connection held, now (the server's stop).
  void reset_all();
  std::size_t held() const;

 private:
  using Clock = std::chrono::steady_clock;

  void run();

  const std::size_t at_most_;
  const std::chrono::milliseconds hold_;
  mutable std::mutex mu_;
  std::condition_variable changed_;
  // By when each is reset.
  std::multimap<Clock::time_point, UniqueFd> held_;
  uint64_t refused_ = 0;  // refusals held so far, which spread the next hold
  bool ending_ = false;
  std::thread thread_;
};

// Closes `socket` with a reset: it leaves nothing behind, where an orderly
// close would keep the closed socket a minute.
void reset_connection(UniqueFd socket);

}  // namespace qs::network
