// Which connection gives its place to a new one when the LAN server's
// places, or those of one address, run short.
//
// Connections of addresses that hold no session go first, whatever they
// are doing (waiting, reading a head, waiting for a body, writing an answer
// the client does not take): a device that is not a counter can hold a
// place in every one of those ways. Then, of an address that holds a
// session (the same machine or router as a counter), its connections that
// never carried a live session; only a new connection of such an address
// may take their places. Last, for such a new connection, the connections
// that carried a live session of an address that holds more places than
// the newcomer's, so that the counters behind one router cannot take every
// place from a counter elsewhere; otherwise a connection that carried a
// live session keeps its place (a session holds only a few, lan_server.h).
// Among equals, the address with the most places first, then an idle
// connection before a busy one, then the oldest.
//
// Thread safety: a pure function.
#pragma once

#include <optional>

namespace qs::network {

// A connection that holds a place, as the choice sees it.
struct PlaceHolder {
  bool address_signed_in = false;   // its address holds a session (signed_in_addresses.h)
  bool carried_session = false;     // one of its calls carried a live session or opened one
  bool address_holds_more = false;  // its address holds more places than the newcomer's
};

// How soon `holder` gives its place to a new connection whose address holds
// a session (`newcomer_signed_in`) or not: the lowest rank first; nothing
// when it never gives it to that newcomer.
std::optional<int> eviction_rank(PlaceHolder holder, bool newcomer_signed_in);

}  // namespace qs::network
