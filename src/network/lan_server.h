// The LAN server's life: one listening server on its own thread (LanServer)
// and the process's one slot for it (LanServerSlot), which the page's start,
// stop and status commands control.
//
// The port is bound alone (SO_REUSEADDR, never SO_REUSEPORT): while another
// socket holds it, a start fails with the system's reason.
//
// No connection can hold the server: connections wait for their requests
// without a thread, spread over several event loops ("lanes"), and only a
// request whose head and body have arrived takes its lane's thread, for
// that one request; a lane whose threads are all held by long calls is lent
// another. Calls that write run one at a time on a thread of their own,
// taking turns between their callers (write_queue.h). A request's head must arrive within a
// deadline that starts with its first byte and its body within another
// (neither restarts with each byte); an idle keep-alive connection closes
// after a while, sooner when many connections are open; each address may
// hold only so many connections and the whole server only so many more.
// When every place is taken, or every place of its address, a new
// connection takes the place of another (see place_order.h): the oldest of
// an address that holds no session, whatever it is doing; for a new
// connection of an address that holds one, else the oldest that never
// carried a live session (of its own address when that is at its cap), and
// last the oldest idle one of an address that holds more places than its
// own. A session holds at most a few connections, and only from the
// address that signed in, so no one session can take the places; a
// connection that gives up its place closes at once, even in the middle of
// a whole list. While places run short or
// connections pile up in the system's queue, an address that holds no session and keeps opening new
// connections is refused without a place (its connection held a while by a thread of its own,
// then reset), so that a counter's new connection never waits long behind its reopening ones.
//
// Memory: an answer is held until its client takes it, the client leaves
// or takes nothing of it for the write deadline (the connection is then
// reset, so that the system drops its unsent part too): a client that keeps
// taking gets its whole answer however long it takes. Answers above a MiB
// are held only within a budget for all connections together (503 beyond
// it). The whole registers run on threads of their own, side by side (but
// for the lists of a caller holding more than a few, which take turns at
// their rows: build_turns.h); the
// rows of each are written as their statement steps into a file of its own
// (commands/answer_spool.h), which ends its read snapshot once they are
// read, and the file is sent (chunked) at the client's pace, holding no
// text in memory; the sending waits while the client's connection is full.
// Beyond their places, beyond the share of them that one address or one
// account may hold, or beyond the files' disk budget, 503 with Retry-After:
// no large call waits for another.
// Every other call that carries a session takes its account's turn
// (caller_shares.h): one account runs only so many calls at once, and its
// further calls wait without a thread for its own to end, so that one
// account's flood of calls leaves the other counters their threads and
// their place in the writing thread's queue; the reads of an account
// holding more than a few calls at once run on threads of lower weight with
// the system's scheduler, so that they take the cores only when the writes
// and the other counters' calls leave them.
// Each connection's send buffer in the system is bounded, so that an unread
// answer stays where the budget counts it. Calls that wait for a thread of
// their own (writes, sign-ins) are dropped when their turn comes if their
// client has left meanwhile. Sign-ins run on a few threads of their own
// with a bounded queue (429 beyond it), so a flood of them holds no lane;
// those of addresses that signed in before go ahead of strangers' waiting
// (sign_in_queue.h).
//
// An HTTP/1.0 request that asks to keep the connection is answered with
// "Connection: keep-alive" and kept; one that does not is closed after its
// answer.
//
// A stop closes the listening socket and every idle connection at once;
// requests whose body has arrived still run and send their whole answer,
// then their connections close, but for whole lists, whose sending ends
// (within a tenth of a second); a request that had not arrived whole is
// not run.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/invoke.h"
#include "core/result.h"
#include "network/lan_api.h"

namespace qs::network {

struct LanServerOptions {
  LanApiOptions api;
  std::string address = "0.0.0.0";               // every IPv4 interface
  uint16_t port = commands::kDefaultServerPort;  // 0: a port the system picks
  // Event loops, each with a thread that reads its connections' requests,
  // runs their calls and writes the answers. Waiting for a request holds no
  // thread, so they bound only how many calls run at once: enough that
  // reads go on beside a write and the machine's cores are used.
  std::size_t threads = 16;
  // Threads lent to loops whose own are all held by long calls (a backup,
  // a report, writers waiting for their turn), so that such a call never
  // holds the connections that share its loop.
  std::size_t max_helper_threads = 32;
  // A busy shop has a few dozen counters, each with a handful of
  // connections (a browser opens up to six per server).
  // Each takes a file handle: the start raises the process's soft limit of
  // open files toward the hard limit to make room for them.
  std::size_t max_connections = 1024;
  std::size_t max_connections_per_address = 32;
  // Connections that carried one session, wherever from: beyond them its
  // oldest idle one (else its oldest) closes. A browser opens up to six.
  std::size_t max_connections_per_session = 8;
  // While more than half the places are taken, or for a second after
  // connections piled up in the system's queue, an address from which no
  // one has signed in may open this many new connections a second (and
  // this many at once); beyond it a new connection is closed as soon as it
  // is accepted. A counter opens a handful before it signs in.
  double new_connections_per_second = 4;
  double new_connections_at_once = 16;
  // How long an address whose session went past its connections opens new
  // ones at that pace, even while places are plenty.
  std::chrono::milliseconds reopenings_paced_for{30000};
  // A connection refused for its address's pace (above, and a session's
  // reopenings: see LanServer::State::take) is held open about this long
  // (from half of it to one and a half) before its reset, by a thread of
  // its own, at most this many at once (beyond them, reset at once): a
  // client that reopens each refused connection at once then comes back
  // about once a hold, not thousands of times a second ahead of a
  // counter's new connection (held_refusals.h).
  std::chrono::milliseconds refusal_hold{1000};
  std::size_t max_refusals_held = 1024;
  // From a request's first byte to the end of its head.
  std::chrono::milliseconds head_deadline{5000};
  // From the end of the head to the end of the body (at most 2 MiB).
  std::chrono::milliseconds body_deadline{15000};
  // How long a client may take nothing of its answer; one that keeps
  // taking gets it whole however long it takes.
  std::chrono::milliseconds write_deadline{30000};
  // How long a keep-alive connection may wait for its next request; the
  // shorter time applies while more than half the connections are taken.
  std::chrono::milliseconds idle_limit{5000};
  std::chrono::milliseconds busy_idle_limit{500};
  // Sign-ins check a password (tens of milliseconds, 19 MiB each) on
  // threads of their own; beyond this many waiting, 429 at once.
  std::size_t sign_in_threads = 2;
  std::size_t max_sign_ins_waiting = 16;
  // Places on the sign-in threads that only addresses which signed in
  // before (within a week, in any run of the slot's server) may take, so
  // that a flood of strangers' sign-ins cannot lock a counter out.
  std::size_t sign_ins_kept_for_counters = 4;
  // Whole registers at once: each holds a thread, and its file while its
  // client takes it (its read snapshot and a piece of text only while its
  // rows are read). Beyond them, 503 at once.
  std::size_t max_registers = 64;
  // Of them, those one address, and one account, may hold at once, so that
  // no one computer or account takes every place (a session holds no more
  // than its connections). Beyond them, 503 at once, saying which.
  std::size_t max_registers_per_address = 16;
  std::size_t max_registers_per_account = 16;
  // A caller (the larger of its computer's and its account's count) that
  // holds at most this many whole lists has their rows read as fast as the
  // database gives them; the lists of one that holds more read a piece at
  // a time while holding one of `list_build_turns` turns, which go round
  // such callers (build_turns.h), so that a few accounts asking many
  // registers at once never take every core from the shop's writes and the
  // other counters' lists. A counter's screen asks a list or two at once.
  std::size_t lists_read_freely = 2;
  std::size_t list_build_turns = 2;
  // A whole list whose client has taken it slower than this many bytes a
  // second since it began (a tablet trickling a register of hundreds of MB
  // for hours), once it has run this long, gives its place to a newcomer
  // when every place is taken (list_places.h): a counter on a working
  // network takes a MB a second and more.
  uint64_t slow_list_pace = 64 * 1024;
  std::chrono::milliseconds slow_list_after{60000};
  // Calls one account (calls that carry a live session) has running at
  // once, on the lanes or handed to the writing thread: its further calls wait for one of its own
  // to end, holding no thread, so that one account's flood leaves every other counter the rest of
  // the threads and a place near the front of the writing thread's queue. A counter makes a call or
  // two at a time; half the lanes leave a few counters of one shared account, or behind one router,
  // room.
  std::size_t max_calls_per_caller = 8;
  // Of those, the calls that run at the server's full weight with the
  // system's scheduler: an account's reads beyond them (it holds more at
  // once) run on threads of lower weight (`heavy_callers_nice`), as many as
  // its share, so that one account's flood of reads takes the cores only
  // when the writing thread, the lists and the other counters' calls leave
  // them. A counter makes a call or two at a time.
  std::size_t calls_at_full_weight = 2;
  int heavy_callers_nice = 10;
  // Large answers' text held for all clients together; beyond it another
  // is refused with 503 (see network/server_limits.h).
  std::size_t answer_budget = std::size_t{128} << 20;
  // Each connection's send buffer in the system (SO_SNDBUF; the system
  // doubles it for its own bookkeeping): what an unread answer can park
  // there. Ample for a LAN's round trips; 0 leaves the system's own sizing.
  std::size_t send_buffer = 64 * 1024;
  // Called with a connection's socket, on the connection's thread, just
  // before the connection is reset (an answer cut off, or not taken): where
  // tests see what its client got before the reset. Unset, nothing is
  // called.
  std::function<void(int socket)> before_reset;
};

// One server: bound when made, serving on its own thread until stopped.
//
// Thread safety: stop(), serving() and port() may be called from any
// thread.
class LanServer {
 public:
  // Binds the port and starts serving. Fails with a text naming the address,
  // the port and the system's reason when the port cannot be bound.
  static Result<std::unique_ptr<LanServer>> start(LanServerOptions options);
  // Stops, then waits until every connection has closed.
  ~LanServer();
  LanServer(const LanServer&) = delete;
  LanServer& operator=(const LanServer&) = delete;

  // Stops accepting and closes idle connections; returns without waiting
  // for the requests in progress.
  void stop();
  // True until stopped, or until serving ended by itself.
  bool serving() const;
  // True once the serving thread has ended (every connection closed).
  bool finished() const;
  uint16_t port() const;
  // Calls whose body has arrived and whose answer is not yet written: the
  // ones a stop lets finish.
  std::size_t calls_in_progress() const;
  // Connections taken from the listening socket so far, whether given a
  // place or turned away: once it has grown past a client's connect, the
  // server has decided on that connection.
  uint64_t connections_taken() const;
  // Calls dropped without running because their client left while they
  // waited for their turn.
  uint64_t calls_dropped() const;
  // The most calls of whole registers that were in memory at once, from the
  // start of their build until their answer was sent or dropped.
  std::size_t large_answers_peak() const;

 private:
  friend class Connection;  // each accepted connection (connection.h)
  struct State;
  explicit LanServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The process's one LAN server, as the page's commands see it. The
// addresses that signed in, and the names of the runs (sessions.h), are
// kept from one run to the next.
//
// Thread safety: every member may be called from any thread; one lock
// guards the slot and is never held while waiting on a connection.
class LanServerSlot final : public commands::ServerControl {
 public:
  // `base` gives everything but the port.
  explicit LanServerSlot(LanServerOptions base);
  // Stops the server and waits for every connection to close.
  ~LanServerSlot() override;

  // Fails with LanServer::start's text; the slot is then empty.
  Status start(uint16_t port) override;
  void stop() override;
  bool running() const override;
  std::optional<std::string> start_failure() const override;

  // The bound port of the running server (port 0 picks one).
  std::optional<uint16_t> port() const;

  // The running server's counts (as LanServer gives them), for benchmarks
  // and tests; nullopt when none runs.
  struct Figures {
    std::size_t calls_in_progress = 0;
    uint64_t calls_dropped = 0;
    std::size_t large_answers_peak = 0;
  };
  std::optional<Figures> figures() const;

 private:
  // Moves the running server to the stopping list; forgets the ones whose
  // connections have all closed.
  void retire_locked();

  const LanServerOptions base_;
  mutable std::mutex mu_;
  std::unique_ptr<LanServer> current_;
  std::vector<std::unique_ptr<LanServer>> stopping_;
  std::optional<std::string> start_failure_;
};

}  // namespace qs::network
