// How fast a whole list's client takes its answer, told by the thread that
// sends it to the places of whole lists (list_places.h), which read it from
// other threads.
//
// Thread safety: written by one thread, read by any.
#pragma once

#include <atomic>
#include <cstdint>

namespace qs::network {

struct ClientPace {
  // The answer's bytes the client has taken so far.
  std::atomic<uint64_t> taken{0};
  // True while part of the answer waits for the client (in its file): the
  // list goes at the client's pace, not the database's.
  std::atomic<bool> behind{false};
};

}  // namespace qs::network
