// The LAN server's inside, shared by its parts and by nothing else: the
// event loops ("lanes") and the server's state. The parts:
//   - lan_server.cpp: the server's start, stop and figures, and the slot;
//   - admission.cpp: accepting connections and the places they hold;
//   - lanes.cpp: the threads that run the lanes, and the sweep of
//     deadlines that lends held lanes a thread;
//   - connection.h: one connection, from its request to its answer, and
//     the threads its calls are handed to.
//
// Thread safety: as each member says.
#pragma once

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/build_turns.h"
#include "network/caller_shares.h"
#include "network/connection_rate.h"
#include "network/held_refusals.h"
#include "network/lan_api.h"
#include "network/lan_server.h"
#include "network/list_places.h"
#include "network/server_limits.h"
#include "network/sign_in_queue.h"
#include "network/write_queue.h"

namespace qs::network {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;
using Strand = asio::strand<asio::io_context::executor_type>;
using Clock = std::chrono::steady_clock;

// How often deadlines are looked at: how late a deadline may be enforced.
constexpr auto kSweepEvery = std::chrono::milliseconds(100);

// Logged, never thrown on: nothing that goes wrong in one connection may end
// the program.
void log_fault(const char* where, const char* what);

// Child processes must not inherit the server's sockets, or a port would
// stay taken after a stop.
void set_close_on_exec(int fd);

class Connection;

// One event loop with its connections. A thread of its own runs it, reading
// each request, running its call and writing the answer in one go: a
// connection's steps never pass from thread to thread. A call that takes
// long (a backup, a report, a writer waiting for its turn) would hold the
// lane's other connections, so when every thread of a lane has been inside
// a call for a whole sweep, the sweep gives the lane one more thread, which
// leaves again once the lane has a free thread.
struct Lane {
  asio::io_context loop;
  asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(loop);
  std::atomic<int> runners{0};  // threads running `loop`
  std::atomic<int> in_call{0};  // of them, inside a call
  std::atomic<uint64_t> calls_done{0};
  // The sweep's own: what it saw the last time.
  bool held_at_last_sweep = false;
  uint64_t done_at_last_sweep = 0;

  // True when every thread is inside a call.
  bool held() const { return in_call >= runners; }
};

struct Helper {
  std::thread thread;
  std::atomic<bool> done{false};
};

struct LanServer::State {
  explicit State(LanServerOptions o)
      : options(std::move(o)),
        api(options.api),
        accept_strand(asio::make_strand(io)),
        acceptor(accept_strand),
        accept_pause(accept_strand),
        sweep_timer(accept_strand),
        sign_in_queue(options.sign_in_threads),
        sign_ins(options.sign_in_threads + options.max_sign_ins_waiting),
        counters_sign_ins(options.sign_ins_kept_for_counters),
        // A thread for every whole register let in, none waiting for
        // another, and as many again for lists cut off for a newcomer that
        // are still ending: the newcomer never waits for the thread of the
        // list whose place it took.
        large_pool(2 * std::max<std::size_t>(1, options.max_registers)),
        lists({options.max_registers, options.max_registers_per_address,
               options.max_registers_per_account, options.slow_list_pace, options.slow_list_after}),
        build_turns(std::max<std::size_t>(1, options.list_build_turns)),
        heavy_pool(std::max<std::size_t>(1, options.max_calls_per_caller)),
        turns(options.max_calls_per_caller),
        answers(options.answer_budget),
        connection_rate(options.new_connections_per_second, options.new_connections_at_once),
        refusals(options.max_refusals_held, options.refusal_hold) {}

  LanServerOptions options;
  LanApi api;
  asio::io_context io;  // the acceptor, the sweep and the stop
  std::vector<std::unique_ptr<Lane>> lanes;
  std::atomic<std::size_t> next_lane{0};
  // Threads the sweep gave to lanes whose threads were all held by calls;
  // touched by the sweep alone, then joined by the destructor.
  std::list<Helper> helpers;
  std::size_t helpers_running = 0;  // the sweep's count
  WriteQueue writer;                // runs the calls that write, in turn
  Strand accept_strand;             // the acceptor's steps and the stop
  tcp::acceptor acceptor;
  asio::steady_timer accept_pause;
  asio::steady_timer sweep_timer;
  std::vector<std::thread> threads;
  SignInQueue sign_in_queue;       // runs the sign-ins
  BoundedQueue sign_ins;           // sign-ins running or waiting for it
  BoundedQueue counters_sign_ins;  // beyond those: signed-in addresses' only
  asio::thread_pool large_pool;    // runs the whole registers
  ListPlaces lists;                // the places of whole lists (CommandRow::whole_register)
  BuildTurns build_turns;          // turns at reading rows beyond a caller's first lists
  asio::thread_pool heavy_pool;    // runs the reads of accounts beyond their full weight
  CallerShares turns;              // the accounts' calls running on the lanes or the writing thread
  AnswerBudget answers;
  ConnectionRate connection_rate;     // the acceptor's strand's own
  HeldRefusals refusals;              // connections refused for their pace
  Clock::time_point backed_up_until;  // the acceptor's: see kBackedUp
  Clock::time_point trimmed_at;       // the sweep's: when freed memory last went back
  std::atomic<bool> stopped{false};
  std::atomic<std::size_t> running_threads{0};
  std::atomic<std::size_t> calls{0};
  std::atomic<uint64_t> calls_dropped{0};
  std::atomic<uint64_t> connections_taken{0};  // counted as take() ends
  // Large calls from the start of their build until their answer has gone,
  // and the most there were at once.
  std::atomic<std::size_t> large_in_memory{0};
  std::atomic<std::size_t> large_in_memory_peak{0};
  uint16_t port = 0;

  // Open connections, for the stop and the caps.
  std::mutex mu;
  std::map<Connection*, std::weak_ptr<Connection>> connections;
  std::map<std::string, std::size_t> per_address;
  // connections.size(), read without the lock on every request.
  std::atomic<std::size_t> open_connections{0};
  std::size_t evictions_pending = 0;  // closing to make room, not yet gone
  // Addresses whose session went past its connections, until when their
  // new connections are paced (see take()).
  std::map<std::string, Clock::time_point> paced_until;

  void accept();
  // Cuts off the connections whose step is past its deadline, then again
  // after kSweepEvery, until the server has stopped and every connection
  // has gone.
  void sweep();
  void on_accept(const ErrorCode& ec, tcp::socket socket, Lane& lane);
  // Sets up an accepted connection and starts it, or closes it when there
  // is no place for it.
  void take(tcp::socket socket, Lane& lane);
  // False when the address or the server is at its cap and no connection
  // gives its place to `c` (see place_order.h): that one is closed to make
  // room, the oldest of the first kind, within the address when the
  // address is at its cap.
  bool admit(Connection* c, const std::shared_ptr<Connection>& shared, const std::string& address);
  // `c` carries its session for the first time (its call is about to
  // run): beyond max_connections_per_session connections of that session,
  // its oldest idle one (else its oldest, even one writing a whole list)
  // other than `c` closes.
  void hold_session(Connection* c);
  // Closes `victim` to make room for another, a whole list it is writing
  // included (Connection::start_eviction); under `mu`.
  void evict_locked(Connection& victim);
  void forget(Connection* c, const std::string& address);
  // True while `address`'s new connections are paced for its session's
  // reopenings; takes `mu`.
  bool reopening(const std::string& address);
  std::chrono::milliseconds idle_limit() const;
  // True while more than half the places are taken.
  bool crowded() const;
  void run_io(asio::io_context& loop);
  // Gives held lanes a helper thread; joins the helpers that have left.
  void help_held_lanes();
  void run_helper(Lane& lane, Helper& helper);
  void large_call_began() {
    const std::size_t now = ++large_in_memory;
    std::size_t peak = large_in_memory_peak.load();
    while (now > peak && !large_in_memory_peak.compare_exchange_weak(peak, now)) {
    }
  }
};

}  // namespace qs::network
