// The places of whole lists (CommandRow::whole_register) and how they are
// shared between callers. A list holds its place from its start until its
// answer has gone out or was cut off; an address (a computer) and an
// account may each hold only so many.
//
// When every place is taken, a newcomer takes the place of a list of the
// caller that holds the most: that caller's oldest list is cut off (its
// client sees it end unfinished) when its caller, the larger of its
// address's and its account's count, holds at least two more lists than
// the newcomer's would. So a few accounts or computers asking many lists
// at once end with about an equal share each, and a counter that asks for
// one list beside them always gets a place; callers that hold about the
// same are refused instead, so no two of them cut each other's lists in
// turn.
//
// A list whose client takes it far slower than the network allows (a few
// KB a second of a list of hundreds of MB, which would hold its place for
// hours) yields as well: when every place is taken and no caller holds two
// more than the newcomer, the list that has held its place at least
// `slow_after`, waits for its client and has had less than `slow_pace`
// bytes a second taken, the slowest of them, is cut off for the newcomer.
// A list that waits for its rows, not its client, never counts as slow.
//
// Thread safety: every member may be called from several threads at once;
// a list's `cut` is called without the places' lock held.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "network/client_pace.h"

namespace qs::network {

class ListPlaces {
 public:
  struct Shares {
    std::size_t places = 0;       // for every caller together
    std::size_t per_address = 0;  // for one computer
    std::size_t per_account = 0;  // for one account
    // A list taken slower than this many bytes a second once it has held
    // its place `slow_after` yields to a newcomer; 0: none ever does.
    uint64_t slow_pace = 0;
    std::chrono::milliseconds slow_after{0};
  };
  // Who asks for a list: the keys of caller_shares.h; `account` empty for
  // a call without a session.
  struct Holder {
    std::string address;
    std::string account;
  };
  enum class Refusal : uint8_t { kNone, kServer, kAddress, kAccount };
  struct Entered {
    Refusal refusal = Refusal::kNone;
    uint64_t ticket = 0;  // the place taken, for leave()
  };

  explicit ListPlaces(Shares shares) : shares_(shares) {}

  // Takes a place for a list of `holder`, or says whose share is full.
  // `cut` ends that list when its place is given to another (it is then
  // forgotten here, and its leave() does nothing). `pace`, when given, tells
  // how fast the list's client takes it; it must outlive the place.
  Entered enter(const Holder& holder, std::function<void()> cut, const ClientPace* pace = nullptr);
  // The list's answer has gone out or was cut off.
  void leave(uint64_t ticket);

  // The larger of the lists `holder`'s address and its account hold.
  std::size_t held_by(const Holder& holder) const;

  // The places taken (for tests).
  std::size_t taken() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Place {
    Holder holder;
    std::function<void()> cut;
    const ClientPace* pace = nullptr;
    Clock::time_point since;
  };
  using Places = std::map<uint64_t, Place>;
  // The place to give a newcomer `holder` when every place is taken: the
  // oldest of the caller holding the most, else the slowest slow list;
  // places_.end() when none gives way. Under mu_.
  Places::iterator yielding(const Holder& holder);
  // The slowest list taken slower than slow_pace. Under mu_.
  Places::iterator slowest();
  // The lists the caller `key` holds; under mu_.
  std::size_t held(const std::string& key) const;
  // The larger of what `holder`'s address and account hold; under mu_.
  std::size_t standing(const Holder& holder) const;
  void count(const Holder& holder, int by);

  const Shares shares_;
  mutable std::mutex mu_;
  uint64_t next_ticket_ = 1;
  Places places_;  // by ticket: the oldest first
  std::unordered_map<std::string, std::size_t> held_;
};

}  // namespace qs::network
