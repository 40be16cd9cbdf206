// Accepting connections and the places they hold (see lan_server.h and
// place_order.h).
#include <tuple>

#include "network/connection.h"
#include "network/place_order.h"
#include "network/server_state.h"

namespace qs::network {
namespace {

// How long to wait before accepting again when the process is out of file
// handles: the listening socket stays readable, so trying at once would spin.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// Connections taken at once, beyond the one an accept handler got: the
// queue empties without a turn of the event loop each, yet the sweep that
// shares the acceptor's thread still gets its turn.
constexpr int kAcceptBatch = 1024;
// Connections taken in one turn beyond which the queue counts as backed up
// (connections arrive faster than the acceptor sets them up), and for how
// long it then counts so.
constexpr int kBackedUp = 32;
constexpr auto kBackedUpFor = std::chrono::seconds(1);

}  // namespace

void LanServer::State::accept() {
  Lane& lane = *lanes[next_lane++ % lanes.size()];
  acceptor.async_accept(asio::make_strand(lane.loop),
                        [this, &lane](const ErrorCode& ec, tcp::socket socket) {
                          on_accept(ec, std::move(socket), lane);
                        });
}

void LanServer::State::on_accept(const ErrorCode& ec, tcp::socket socket, Lane& lane) {
  if (stopped || !acceptor.is_open()) return;
  if (ec) {
    // Out of handles (or another passing fault): pause, then go on.
    accept_pause.expires_after(kAcceptPause);
    accept_pause.async_wait([this](const ErrorCode& wait_ec) {
      if (!wait_ec) accept();
    });
    return;
  }
  take(std::move(socket), lane);
  // Connections that arrived meanwhile are taken now, without a turn of the
  // event loop each: under a storm of connections (a full house of
  // strangers reopening theirs) the queue drains that much faster, and a
  // counter's new connection waits less in it.
  for (int i = 0; i < kAcceptBatch && !stopped; ++i) {
    Lane& next = *lanes[next_lane++ % lanes.size()];
    tcp::socket more(asio::make_strand(next.loop));
    ErrorCode none_waiting;
    acceptor.accept(more, none_waiting);
    if (none_waiting) break;
    if (i == kBackedUp) backed_up_until = Clock::now() + kBackedUpFor;
    take(std::move(more), next);
  }
  accept();
}

void LanServer::State::take(tcp::socket socket, Lane& lane) {
  // Counted once the connection is placed or closed, whichever way it goes.
  struct Counted {
    std::atomic<uint64_t>& n;
    ~Counted() { ++n; }
  } counted{connections_taken};
  ErrorCode ignored;
  const auto peer = socket.remote_endpoint(ignored);
  if (ignored) return;  // gone already
  std::string address = peer.address().to_string();
  const bool trusted = api.signed_in_from(address);
  // A stranger's openings are counted at all times, so that a storm that
  // begins finds the addresses' recent openings; enforced while places run
  // short or connections pile up in the queue (strangers that close and
  // reopen theirs at once, too few to take the places), where a new
  // connection waits behind them. A signed-in address that keeps reopening
  // the connections its session holds beyond its share is held to that pace
  // at all times: each reopening would otherwise cost a call and close
  // another of its connections, which it opens again, while other
  // counters' new connections wait behind them. What such an address
  // opens beyond its pace takes no place: it is held a while, then reset
  // (held_refusals.h), so that its client's reopenings come back once a
  // hold rather than as fast as they are refused.
  const bool paced = trusted ? reopening(address) : crowded() || Clock::now() < backed_up_until;
  const bool rated = !trusted || paced;
  if (rated && !connection_rate.take(address) && paced) {
    ErrorCode gone;
    const int held = socket.release(gone);
    if (!gone) refusals.refuse(UniqueFd(held));
    return;
  }
  set_close_on_exec(socket.native_handle());
  // An answer is written in pieces; without this, small answers wait for
  // the client's delayed acknowledgement.
  socket.set_option(tcp::no_delay(true), ignored);
  // An unread answer stays in the server's memory, where the budget counts
  // it, rather than in the system's (several MiB a socket when it sizes
  // the buffer itself).
  if (options.send_buffer > 0) {
    socket.set_option(asio::socket_base::send_buffer_size(static_cast<int>(options.send_buffer)),
                      ignored);
  }
  // Reads and writes that would wait report so instead (see Connection::read_part).
  socket.non_blocking(true, ignored);
  auto connection = std::make_shared<Connection>(*this, lane, std::move(socket), address);
  if (trusted) connection->set_trusted();
  if (!admit(connection.get(), connection, address)) return;  // closes it
  connection->start();
}

bool LanServer::State::admit(Connection* c, const std::shared_ptr<Connection>& shared,
                             const std::string& address) {
  // Let go after the lock: the last reference to a connection forgets it
  // under the same lock.
  std::shared_ptr<Connection> victim;
  const std::lock_guard<std::mutex> lock(mu);
  std::size_t& mine = per_address[address];
  // Counted before the check: the refused connection's destructor forgets
  // it like any other.
  ++mine;
  connections.emplace(c, shared);
  open_connections = connections.size();
  const bool address_full = mine > options.max_connections_per_address;
  // Connections already closing to make room still count until they go.
  if (!address_full && connections.size() <= options.max_connections + evictions_pending) {
    return true;
  }
  // A stranger at its address's cap could only take its own places.
  if (address_full && !c->trusted()) return false;
  const std::weak_ptr<Connection>* chosen = nullptr;
  // The rank, then for counters' connections the most places of their
  // address first and idle before busy, then the oldest.
  using Order = std::tuple<int, int64_t, bool, Clock::rep>;
  Order chosen_order;
  for (auto& [raw, weak] : connections) {
    // An expired one is being destroyed and waits for this lock to go.
    if (raw == c || raw->evicted() || weak.expired()) continue;
    if (address_full && raw->address() != address) continue;
    const std::size_t theirs = per_address[raw->address()];
    const std::optional<int> rank =
        eviction_rank({raw->trusted(), raw->carried_session(), theirs > mine}, c->trusted());
    if (!rank) continue;
    const bool counters = raw->carried_session();
    const Order order{*rank, counters ? -static_cast<int64_t>(theirs) : 0, counters && !raw->idle(),
                      raw->opened()};
    if (chosen == nullptr || order < chosen_order) {
      chosen = &weak;
      chosen_order = order;
    }
  }
  if (chosen != nullptr) victim = chosen->lock();
  if (victim == nullptr) return false;
  evict_locked(*victim);
  return true;
}

void LanServer::State::evict_locked(Connection& victim) {
  victim.start_eviction();
  ++evictions_pending;
  // Its address's place is free at once.
  auto its = per_address.find(victim.address());
  if (--its->second == 0) per_address.erase(its);
}

void LanServer::State::hold_session(Connection* c) {
  // Let go after the lock, as in admit().
  std::shared_ptr<Connection> victim;
  const std::lock_guard<std::mutex> lock(mu);
  const uint64_t session = c->session();
  std::size_t held = 1;
  const std::weak_ptr<Connection>* chosen = nullptr;
  std::pair<bool, Clock::rep> chosen_order;
  for (auto& [raw, weak] : connections) {
    if (raw == c || raw->evicted() || weak.expired() || raw->session() != session) continue;
    ++held;
    const std::pair<bool, Clock::rep> order{!raw->idle(), raw->opened()};
    if (chosen == nullptr || order < chosen_order) {
      chosen = &weak;
      chosen_order = order;
    }
  }
  if (held <= options.max_connections_per_session || chosen == nullptr) return;
  paced_until[c->address()] = Clock::now() + options.reopenings_paced_for;
  victim = chosen->lock();
  if (victim != nullptr) evict_locked(*victim);
}

bool LanServer::State::reopening(const std::string& address) {
  const std::lock_guard<std::mutex> lock(mu);
  const auto it = paced_until.find(address);
  if (it == paced_until.end()) return false;
  if (Clock::now() < it->second) return true;
  paced_until.erase(it);
  return false;
}

void LanServer::State::forget(Connection* c, const std::string& address) {
  const std::lock_guard<std::mutex> lock(mu);
  connections.erase(c);
  open_connections = connections.size();
  // An evicted one left its address's count when it was chosen.
  if (c->evicted()) {
    if (evictions_pending > 0) --evictions_pending;
    return;
  }
  auto it = per_address.find(address);
  if (it != per_address.end() && --it->second == 0) per_address.erase(it);
}

std::chrono::milliseconds LanServer::State::idle_limit() const {
  return crowded() ? options.busy_idle_limit : options.idle_limit;
}

bool LanServer::State::crowded() const { return open_connections * 2 > options.max_connections; }

}  // namespace qs::network
