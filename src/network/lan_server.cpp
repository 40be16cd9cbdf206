#include "network/lan_server.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>

#include <atomic>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <cstdio>
#include <exception>
#include <future>
#include <limits>
#include <list>
#include <map>
#include <sstream>
#include <thread>
#include <variant>

#include "commands/command_table.h"
#include "commands/door.h"
#include "network/answer_stream.h"
#include "network/connection_rate.h"
#include "network/place_order.h"
#include "network/server_limits.h"

namespace qs::network {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;
using Strand = asio::strand<asio::io_context::executor_type>;
using Clock = std::chrono::steady_clock;

// Connections the system holds until the acceptor takes them: as many as
// it allows (it caps the number at net.core.somaxconn), so that a storm of
// connections fills it less soon. Once it is full, the system drops new
// connections' first packet, and the client sends it again only after a
// second.
constexpr int kListenBacklog = std::numeric_limits<int>::max();
// The longest head a counter sends is a few hundred bytes.
constexpr uint32_t kHeadLimit = 16 * 1024;
// How long a closing connection waits for the client to stop sending.
constexpr auto kLinger = std::chrono::milliseconds(2000);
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
// How often deadlines are looked at: how late a deadline may be enforced.
constexpr auto kSweepEvery = std::chrono::milliseconds(100);

// Closes a connection just accepted with a reset: it leaves nothing
// behind, where an orderly close would keep the closed socket a minute.
void refuse_at_once(tcp::socket& socket) {
  ErrorCode ignored;
  socket.set_option(asio::socket_base::linger(true, 0), ignored);
  socket.close(ignored);
}

void set_close_on_exec(int fd) {
  // Child processes must not inherit the server's sockets, or a port would
  // stay taken after a stop.
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

std::string text_of(boost::beast::string_view v) { return std::string(v.data(), v.size()); }

// Room for `connections` sockets beside the program's other files (the
// database, backups, the window's own).
void make_room_for(std::size_t connections) {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  const rlim_t wanted = std::min<rlim_t>(files.rlim_max, connections + 512);
  if (files.rlim_cur >= wanted) return;
  files.rlim_cur = wanted;
  ::setrlimit(RLIMIT_NOFILE, &files);
}

// Logged, never thrown on: nothing that goes wrong in one connection may end
// the program.
void log_fault(const char* where, const char* what) {
  std::fprintf(stderr, "LAN server: %s: %s\n", where, what);
}

}  // namespace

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
        sign_in_pool(std::max<std::size_t>(1, options.sign_in_threads)),
        sign_ins(options.sign_in_threads + options.max_sign_ins_waiting),
        counters_sign_ins(options.sign_ins_kept_for_counters),
        // A thread for every large call let in: the ones waiting wait for
        // their turn there, and give up when it stalls (LargeTurns).
        large_pool(std::max<std::size_t>(1, options.large_answer_threads) +
                   options.max_large_calls_waiting),
        large_calls(options.large_answer_threads + options.max_large_calls_waiting),
        large_turns(options.large_answer_threads),
        answers(options.answer_budget),
        connection_rate(options.new_connections_per_second, options.new_connections_at_once) {}

  LanServerOptions options;
  LanApi api;
  asio::io_context io;  // the acceptor, the sweep and the stop
  std::vector<std::unique_ptr<Lane>> lanes;
  std::atomic<std::size_t> next_lane{0};
  // Threads the sweep gave to lanes whose threads were all held by calls;
  // touched by the sweep alone, then joined by the destructor.
  std::list<Helper> helpers;
  std::size_t helpers_running = 0;  // the sweep's count
  asio::thread_pool writer{1};      // runs the calls that write, in turn
  Strand accept_strand;             // the acceptor's steps and the stop
  tcp::acceptor acceptor;
  asio::steady_timer accept_pause;
  asio::steady_timer sweep_timer;
  std::vector<std::thread> threads;
  asio::thread_pool sign_in_pool;  // runs the sign-ins
  BoundedQueue sign_ins;           // sign-ins running or waiting for it
  BoundedQueue counters_sign_ins;  // beyond those: signed-in addresses' only
  asio::thread_pool large_pool;    // runs the calls known to answer large
  BoundedQueue large_calls;
  LargeTurns large_turns;
  AnswerBudget answers;
  ConnectionRate connection_rate;     // the acceptor's strand's own
  Clock::time_point backed_up_until;  // the acceptor's: see kBackedUp
  Clock::time_point trimmed_at;       // the sweep's: when freed memory last went back
  std::atomic<bool> stopped{false};
  std::atomic<std::size_t> running_threads{0};
  std::atomic<std::size_t> calls{0};
  std::atomic<uint64_t> calls_dropped{0};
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
  void forget(Connection* c, const std::string& address);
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

// One accepted connection. Its steps run on its own strand; a step that
// waits holds no thread. The object lives while an operation of it is
// pending or its request is with a command worker (each holds a
// shared_ptr), and leaves the server's list when it goes.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(LanServer::State& server, Lane& lane, tcp::socket socket, std::string address)
      : server_(server), lane_(lane), socket_(std::move(socket)), address_(std::move(address)) {}
  ~Connection() {
    release_answer();
    server_.forget(this, address_);
  }

  // Called once, off the connection's strand: the first step goes there.
  void start() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->wait_for_request(); });
  }

  // The server stops: an idle connection, or one whose request has not
  // arrived whole, closes now; one whose request runs closes after its
  // answer.
  void on_stop() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      if (self->phase_ == Phase::kWaiting || self->phase_ == Phase::kReading) self->close();
    });
  }

 private:
  enum class Phase : uint8_t { kWaiting, kReading, kServing, kWriting, kClosed };

  // Sets the one deadline of the current step. The server's sweep cancels
  // the step's socket operation once it has passed; the operation then ends
  // with an error and sees `timed_out_`. A deadline is a number, not a
  // timer: re-arming a timer for every step costs a handler per cancel.
  void arm(std::chrono::milliseconds limit) {
    timed_out_ = false;
    deadline_ = (Clock::now() + limit).time_since_epoch().count();
  }
  void disarm() { deadline_ = kNoDeadline; }

 public:
  // Called by the sweep: the step's deadline passed when `now` is past it.
  bool overdue(Clock::time_point now) const { return now.time_since_epoch().count() > deadline_; }
  void cut_off() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      if (!self->overdue(Clock::now())) return;
      self->timed_out_ = true;
      ErrorCode ignored;
      self->socket_.cancel(ignored);
    });
  }

 private:
  void wait_for_request() {
    phase_ = Phase::kWaiting;
    if (server_.stopped || evicting_) return close();
    // A pipelined request may already be in the buffer. It takes its turn
    // behind the other connections' (and the stack does not grow with each
    // one).
    if (buffer_.size() > 0) {
      return asio::post(socket_.get_executor(), [self = shared_from_this()] {
        if (self->phase_ == Phase::kWaiting) self->begin_request();
      });
    }
    arm(server_.idle_limit());
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const ErrorCode& ec) {
      if (self->server_.stopped || (ec && !self->timed_out_)) return self->close();
      // A request that arrived while this lane was busy is served, not cut
      // off with the idle deadline.
      ErrorCode ignored;
      if (self->timed_out_ && self->socket_.available(ignored) == 0) return self->close();
      self->begin_request();
    });
  }

 public:
  // Called by the server, under its lock, once, to close the connection
  // to make room for another, whatever it is doing: a call that runs still
  // sends its answer, then the connection closes.
  void start_eviction() {
    evicting_ = true;
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      if (self->phase_ != Phase::kServing) self->close();
    });
  }
  bool evicted() const { return evicting_; }
  // True when someone signed in from the connection's address, or it
  // carried a live session.
  bool trusted() const { return trusted_; }
  void set_trusted() { trusted_ = true; }
  // True once one of its calls carried a live session or opened one.
  bool carried_session() const { return carried_session_; }
  const std::string& address() const { return address_; }
  // When it was accepted.
  Clock::rep opened() const { return opened_; }

 private:
  void begin_request() {
    phase_ = Phase::kReading;
    head_only_ = false;
    expects_continue_ = false;
    parser_.emplace();
    parser_->header_limit(kHeadLimit);
    // The body's limit is set once the head has been read: a refusal that
    // the head decides (415 before 413) comes first.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    arm(server_.options.head_deadline);
    read_head();
  }

  // Reads and writes go straight to the (non-blocking) socket while it has
  // bytes or room, and wait for the socket only when it has none: a
  // request that arrives whole is read, run and answered in one step, with
  // no hand-off between threads.
  void read_head() {
    ErrorCode ec;
    http::read_header(socket_, buffer_, *parser_, ec);
    if (ec != asio::error::would_block) return on_head(ec);
    // Past the deadline: what had arrived was read just now.
    if (timed_out_) return on_head(asio::error::timed_out);
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const ErrorCode& ec) {
      if (ec && !self->timed_out_) return self->on_head(ec);
      self->read_head();
    });
  }

  void on_head(const ErrorCode& ec) {
    if (server_.stopped) return close();
    if (ec) {
      // A head that broke off or came too slowly gets no answer; one that
      // is not HTTP, or too long, gets 400.
      if (timed_out_ || ec == http::error::end_of_stream || ec == http::error::partial_message ||
          ec == asio::error::eof || ec == asio::error::operation_aborted ||
          ec == asio::error::timed_out || ec == asio::error::connection_reset) {
        return close();
      }
      HttpAnswer bad;
      bad.status = 400;
      bad.close = true;
      return send(std::move(bad));
    }
    const auto& req = parser_->get();
    head_ = RequestHead{};
    head_.method = text_of(req.method_string());
    const std::string_view target(req.target().data(), req.target().size());
    head_.path = std::string(target.substr(0, target.find('?')));
    if (auto it = req.find(http::field::host); it != req.end()) head_.host = text_of(it->value());
    head_.host_headers = req.count(http::field::host);
    if (auto it = req.find(http::field::origin); it != req.end()) {
      head_.origin = text_of(it->value());
    }
    head_.content_type = text_of(req[http::field::content_type]);
    head_.authorization = text_of(req[http::field::authorization]);
    head_.remote_address = address_;
    head_only_ = req.method() == http::verb::head;
    keep_alive_ = req.keep_alive();
    http_10_ = req.version() == 10;

    expects_continue_ = boost::beast::iequals(req[http::field::expect], "100-continue");

    std::optional<HttpAnswer> answer = server_.api.answer_head(head_);
    if (answer) return answer_after_body(std::move(*answer));
    if (parser_->content_length() &&
        *parser_->content_length() > commands::kMaxNetworkMessageBytes) {
      return answer_after_body(server_.api.answer_body_fault(head_, BodyFault::kTooLarge));
    }
    parser_->body_limit(commands::kMaxNetworkMessageBytes);
    if (expects_continue_) {
      // A client that asks first waits for this before sending the body.
      continue_ = std::make_unique<http::response<http::empty_body>>(http::status::continue_, 11);
      arm(server_.options.body_deadline);
      http::async_write(socket_, *continue_,
                        [self = shared_from_this()](const ErrorCode& write_ec, std::size_t) {
                          if (write_ec) return self->close();
                          self->read_body(false);
                        });
      return;
    }
    read_body(true);
  }

  // Sends an answer that the head decided once the client has sent its body
  // (at most the body limit of it), which is read and dropped: a client
  // that is cut off while still sending may never read the answer.
  // A client that asked "100-continue" sends no body until told to, so the
  // refusal goes out at once and the connection closes after it.
  void answer_after_body(HttpAnswer answer) {
    if (parser_->is_done()) return send(std::move(answer));
    answer.close = true;
    if (expects_continue_) return send(std::move(answer));
    pending_ = std::move(answer);
    arm(server_.options.body_deadline);
    if (parser_->chunked()) {
      parser_->body_limit(commands::kMaxNetworkMessageBytes);
      http::async_read(socket_, buffer_, *parser_,
                       [self = shared_from_this()](const ErrorCode& ec, std::size_t) {
                         if (self->timed_out_ || self->server_.stopped) return self->close();
                         static_cast<void>(ec);  // the answer is the same either way
                         self->send(std::move(self->pending_));
                       });
      return;
    }
    to_drop_ = std::min<uint64_t>(parser_->content_length().value_or(0),
                                  commands::kMaxNetworkMessageBytes);
    drop_body();
  }

  void drop_body() {
    const std::size_t buffered =
        static_cast<std::size_t>(std::min<uint64_t>(buffer_.size(), to_drop_));
    buffer_.consume(buffered);
    to_drop_ -= buffered;
    if (to_drop_ == 0) return send(std::move(pending_));
    const std::size_t chunk = static_cast<std::size_t>(std::min<uint64_t>(to_drop_, 64 * 1024));
    socket_.async_read_some(buffer_.prepare(chunk),
                            [self = shared_from_this()](const ErrorCode& ec, std::size_t n) {
                              if (ec || self->server_.stopped) return self->close();
                              self->buffer_.commit(n);
                              self->drop_body();
                            });
  }

  void read_body(bool arm_deadline) {
    if (arm_deadline) arm(server_.options.body_deadline);
    ErrorCode ec;
    http::read(socket_, buffer_, *parser_, ec);
    if (ec != asio::error::would_block) return on_body(ec);
    if (timed_out_) return on_body(asio::error::timed_out);
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const ErrorCode& ec) {
      if (ec && !self->timed_out_) return self->on_body(ec);
      self->read_body(false);
    });
  }

  void on_body(const ErrorCode& ec) {
    if (server_.stopped) return close();
    if (ec) {
      const BodyFault fault = ec == http::error::body_limit ? BodyFault::kTooLarge
                              : timed_out_                  ? BodyFault::kTooSlow
                                                            : BodyFault::kBrokeOff;
      return send(server_.api.answer_body_fault(head_, fault));
    }
    disarm();
    phase_ = Phase::kServing;
    ++server_.calls;
    auto call = guarded<std::variant<InvokeRequest, HttpAnswer>>(
        [&] { return server_.api.read_call(head_, parser_->get().body()); });
    if (auto* refusal = std::get_if<HttpAnswer>(&call)) return send(std::move(*refusal));
    InvokeRequest& request = std::get<InvokeRequest>(call);
    if (LanApi::signs_in(request)) {
      // A password check takes tens of milliseconds and much memory: sign-ins
      // run on threads of their own, a bounded number waiting, so a flood of
      // them never holds the lanes that serve signed-in counters.
      BoundedQueue* queue = &server_.sign_ins;
      if (!queue->try_enter()) {
        queue = &server_.counters_sign_ins;
        if (!trusted_ || !queue->try_enter()) return send(server_.api.crowded_sign_in(head_));
      }
      if (auto refusal = server_.api.begin_sign_in(head_)) {
        queue->leave();
        return send(std::move(*refusal));
      }
      return run_on(server_.sign_in_pool, std::move(request), queue, Work::kSignIn);
    }
    if (LanApi::writes(request)) {
      // Writers take turns on the server's one writing thread, in the order
      // their calls arrived; this lane goes on serving its other
      // connections meanwhile. Waiting in SQLite's busy loop instead would
      // let newcomers overtake, so under load one counter could wait past
      // the busy timeout while the others keep writing.
      return run_on(server_.writer, std::move(request), nullptr, Work::kWrite);
    }
    const commands::CommandRow* row = commands::find_command(request.cmd);
    if ((row != nullptr && row->whole_register) || server_.answers.known_large(request.cmd)) {
      // Whole registers: one at a time (large_answer_threads), so that the
      // memory they take while they are built stays bounded, and none while
      // the answers waiting for their clients fill the budget, or the one
      // being written waits for a client that takes none of it.
      if (server_.answers.full() || server_.large_turns.stalled() ||
          !server_.large_calls.try_enter()) {
        return send(server_.api.busy(head_));
      }
      return run_on(server_.large_pool, std::move(request), &server_.large_calls, Work::kLarge);
    }
    // Any other call runs here, on the lane's thread.
    ++lane_.in_call;
    HttpAnswer answer = this->answer(request);
    --lane_.in_call;
    ++lane_.calls_done;
    send(std::move(answer));
  }

  // What a call waits for its turn on.
  enum class Work : uint8_t { kSignIn, kWrite, kLarge };

  // What a call's turn on a worker came to.
  struct Turn {
    enum class Kind : uint8_t {
      kDropped,   // its client left before it ran
      kAnswer,    // `answer`, held in the budget, is to be written
      kStreamed,  // its answer was written as it was made
      kCutOff,    // its answer was streamed but did not go out whole
    };
    Kind kind = Kind::kAnswer;
    HttpAnswer answer;
    bool close_after = false;  // kStreamed: the connection closes now
  };

  // Runs the call on `pool` and finishes it from this connection's strand;
  // `queue` (if any) is left once the call has run.
  template <class Pool>
  void run_on(Pool& pool, InvokeRequest request, BoundedQueue* queue, Work work) {
    asio::post(pool, [self = shared_from_this(), request = std::move(request), queue, work] {
      Turn turn = self->take_turn(request, work);
      if (queue != nullptr) queue->leave();
      asio::post(self->socket_.get_executor(),
                 [self, turn = std::move(turn)]() mutable { self->after_turn(std::move(turn)); });
    });
  }

  // The call's turn has come on a worker. It is dropped unrun when the
  // client has left meanwhile; a large call waits for its turn at building
  // (refused when that turn stalls) and writes its answer as it is made.
  Turn take_turn(const InvokeRequest& request, Work work) {
    if (client_left()) return dropped(work);
    if (work != Work::kLarge) return {Turn::Kind::kAnswer, keep(answer(request))};
    // An answer that filled the budget may have arrived while this call
    // waited.
    if (server_.answers.full() || !server_.large_turns.take()) {
      return {Turn::Kind::kAnswer, keep(server_.api.busy(head_))};
    }
    // The turn may have been long in coming.
    if (client_left()) {
      server_.large_turns.release();
      return dropped(work);
    }
    server_.large_call_began();
    large_turn_ = true;
    Turn turn = stream(request);
    server_.large_turns.release();
    return turn;
  }

  Turn dropped(Work work) {
    if (work == Work::kSignIn) server_.api.drop_sign_in(head_);
    ++server_.calls_dropped;
    return {Turn::Kind::kDropped};
  }

  // Runs a large call with its answer written to the socket as it is made:
  // chunked, or for an HTTP/1.0 client ended by closing the connection.
  // Runs on a worker while nothing else uses the socket.
  Turn stream(const InvokeRequest& request) {
    const bool chunked = !http_10_;
    const bool close_after = !keep_alive_ || !chunked || server_.stopped || evicting_;
    http::response<http::empty_body> head;
    set_head(head, server_.api.streamed_head(head_), close_after);
    if (chunked) head.chunked(true);
    std::ostringstream head_text;
    head_text << head.base();
    AnswerStream out(socket_.native_handle(), std::move(head_text).str(), chunked,
                     Clock::now() + server_.options.write_deadline, server_.options.stalled_answer,
                     [this](bool stalled) { server_.large_turns.set_stalled(stalled); });
    HttpAnswer answer = this->answer(request, &out);
    // Refused before any text was made: answered as usual.
    if (!out.began()) return {Turn::Kind::kAnswer, keep(std::move(answer))};
    server_.answers.learn(request.cmd, out.text_bytes(), true);
    // A call that failed once its answer had begun (out of memory while
    // writing it) must not look whole to its client.
    if (answer.status != 200 || !out.end()) return {Turn::Kind::kCutOff};
    return {Turn::Kind::kStreamed, {}, close_after};
  }

  void after_turn(Turn turn) {
    switch (turn.kind) {
      case Turn::Kind::kDropped:
        return drop_call();
      case Turn::Kind::kAnswer:
        return write(std::move(turn.answer));
      case Turn::Kind::kStreamed:
      case Turn::Kind::kCutOff:
        phase_ = Phase::kWriting;
        server_.answers.note_large_release();
        return after_answer(
            turn.kind == Turn::Kind::kCutOff ? asio::error::broken_pipe : ErrorCode{},
            turn.close_after, /*from_worker=*/true);
    }
  }

  // True when the client has closed its end of the connection or reset
  // it. Called while the call is with a worker, when nothing else uses the
  // socket. A client that only ended its sending half counts as gone too:
  // HTTP clients do not do that and wait for the answer.
  bool client_left() {
    pollfd end{.fd = socket_.native_handle(), .events = POLLRDHUP};
    return ::poll(&end, 1, 0) > 0 && (end.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  }

  // A call dropped unrun: its connection closes.
  void drop_call() {
    --server_.calls;
    close();
  }

  // `stream`: see LanApi::answer_call.
  HttpAnswer answer(const InvokeRequest& request, JsonSink* stream = nullptr) {
    HttpAnswer answer =
        guarded<HttpAnswer>([&] { return server_.api.answer_call(head_, request, stream); });
    if (!trusted_ && server_.api.signed_in_from(address_)) trusted_ = true;
    if (answer.carried_session) carried_session_ = true;
    server_.answers.learn(request.cmd, answer.body.size(),
                          commands::find_command(request.cmd) != nullptr);
    return answer;
  }

  // What `f` gives, or a 500 when it throws: a fault in one call never ends
  // the server.
  template <class R, class F>
  static R guarded(F&& f) {
    try {
      return f();
    } catch (const std::exception& e) {
      log_fault("a call failed", e.what());
    } catch (...) {
      log_fault("a call failed", "unknown fault");
    }
    return HttpAnswer{.status = 500,
                      .content_type = "text/plain; charset=utf-8",
                      .body = "The server could not answer this call",
                      .close = true};
  }

  void send(HttpAnswer answer) { write(keep(std::move(answer))); }

  // Every answer held until the client takes it counts against the
  // server's budget; a large one beyond it is refused instead of held.
  HttpAnswer keep(HttpAnswer answer) {
    if (!server_.answers.hold(answer.body.size())) {
      answer = server_.api.busy(head_);
      server_.answers.hold_anyway(answer.body.size());
    }
    held_bytes_ = answer.body.size();
    return answer;
  }

  // Writes an answer that keep() has counted.
  void write(HttpAnswer answer) {
    const bool from_worker = phase_ == Phase::kServing;
    phase_ = Phase::kWriting;
    const bool close_after = answer.close || !keep_alive_ || server_.stopped || evicting_;
    response_ = {};
    set_head(response_, answer, close_after);
    // HEAD gets the length the body would have, and no body.
    response_.content_length(answer.body.size());
    if (!head_only_) response_.body() = std::move(answer.body);
    arm(server_.options.write_deadline);
    serializer_.emplace(response_);
    ErrorCode ec;
    http::write(socket_, *serializer_, ec);
    if (ec != asio::error::would_block) return after_answer(ec, close_after, from_worker);
    // The client is slow to take the answer: the rest goes out as it does.
    http::async_write(socket_, *serializer_,
                      [self = shared_from_this(), close_after, from_worker](
                          const ErrorCode& write_ec, std::size_t) {
                        self->after_answer(write_ec, close_after, from_worker);
                      });
  }

  // The status line and headers of `answer`; the caller sets its length or
  // framing.
  template <class Body>
  void set_head(http::response<Body>& response, const HttpAnswer& answer, bool close_after) {
    response.version(11);
    response.result(static_cast<unsigned>(answer.status));
    for (const auto& [name, value] : answer.headers) response.insert(name, value);
    if (!answer.content_type.empty()) response.set(http::field::content_type, answer.content_type);
    response.keep_alive(!close_after);
    // An HTTP/1.0 client keeps the connection only when told so.
    if (!close_after && http_10_) response.set(http::field::connection, "keep-alive");
  }

  void after_answer(const ErrorCode& ec, bool close_after, bool from_worker) {
    serializer_.reset();
    // The answer's text goes now, taken or not (the write deadline ends an
    // unread one here too).
    response_ = {};
    release_answer();
    if (from_worker) --server_.calls;
    // An answer that did not go out whole (its client left, or did not take
    // it in time): a reset makes the system drop what it still holds of it.
    if (ec) return close(/*reset=*/true);
    if (close_after || server_.stopped) return linger_close();
    parser_.reset();
    wait_for_request();
  }

  // Closes after an answer: what the client still sends is read and dropped
  // for a moment first, since closing with unread bytes resets the
  // connection, and a reset can destroy the answer before the client reads
  // it.
  void linger_close() {
    ErrorCode ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    arm(kLinger);
    drop_rest();
  }
  void drop_rest() {
    buffer_.clear();
    socket_.async_read_some(buffer_.prepare(64 * 1024),
                            [self = shared_from_this()](const ErrorCode& ec, std::size_t) {
                              if (ec) return self->close();
                              self->drop_rest();
                            });
  }

  void release_answer() {
    server_.answers.release(held_bytes_);
    held_bytes_ = 0;
    if (large_turn_) {
      large_turn_ = false;
      --server_.large_in_memory;
    }
  }

  // `reset`: with a reset, which also drops what the system still holds to
  // send.
  void close(bool reset = false) {
    if (phase_ == Phase::kClosed) return;
    phase_ = Phase::kClosed;
    disarm();
    ErrorCode ignored;
    if (reset) {
      socket_.set_option(asio::socket_base::linger(true, 0), ignored);
    } else {
      socket_.shutdown(tcp::socket::shutdown_both, ignored);
    }
    socket_.close(ignored);
  }

  LanServer::State& server_;
  Lane& lane_;
  tcp::socket socket_;
  const std::string address_;
  boost::beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::unique_ptr<http::response<http::empty_body>> continue_;
  http::response<http::string_body> response_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  RequestHead head_;
  HttpAnswer pending_;    // an answer waiting for the body to be dropped
  uint64_t to_drop_ = 0;  // body bytes still to drop
  Phase phase_ = Phase::kWaiting;
  bool head_only_ = false;
  bool expects_continue_ = false;
  bool keep_alive_ = true;
  bool http_10_ = false;  // the request's version is HTTP/1.0
  bool timed_out_ = false;
  static constexpr Clock::rep kNoDeadline = std::numeric_limits<Clock::rep>::max();
  std::atomic<Clock::rep> deadline_{kNoDeadline};
  const Clock::rep opened_ = Clock::now().time_since_epoch().count();
  std::atomic<bool> evicting_{false};
  std::atomic<bool> trusted_{false};
  std::atomic<bool> carried_session_{false};
  // Bytes of the answer being written, counted in the server's budget.
  std::size_t held_bytes_ = 0;
  // Counted in the server's large calls in memory.
  bool large_turn_ = false;
};

void LanServer::State::accept() {
  Lane& lane = *lanes[next_lane++ % lanes.size()];
  acceptor.async_accept(asio::make_strand(lane.loop),
                        [this, &lane](const ErrorCode& ec, tcp::socket socket) {
                          on_accept(ec, std::move(socket), lane);
                        });
}

void LanServer::State::sweep() {
  std::vector<std::shared_ptr<Connection>> overdue;
  {
    const std::lock_guard<std::mutex> lock(mu);
    if (stopped && connections.empty()) {
      for (auto& lane : lanes) lane->guard.reset();
      return;
    }
    const auto now = Clock::now();
    for (auto& [raw, weak] : connections) {
      if (!raw->overdue(now)) continue;
      if (auto c = weak.lock()) overdue.push_back(std::move(c));
    }
  }
  for (auto& c : overdue) c->cut_off();
  connection_rate.forget_idle();
  help_held_lanes();
  // Freed answer text stays with the allocator's arenas otherwise, and an
  // attack that made the server hold gigabytes once would keep them.
  if (answers.take_large_release() && Clock::now() - trimmed_at > std::chrono::seconds(1)) {
    ::malloc_trim(0);
    trimmed_at = Clock::now();
  }
  sweep_timer.expires_after(kSweepEvery);
  sweep_timer.async_wait([this](const ErrorCode& ec) {
    if (!ec) sweep();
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
  ErrorCode ignored;
  const auto peer = socket.remote_endpoint(ignored);
  if (ignored) return;  // gone already
  std::string address = peer.address().to_string();
  const bool trusted = api.signed_in_from(address);
  // Counted at all times, so that a storm that begins finds the addresses'
  // recent openings; enforced while places run short or connections pile
  // up in the queue (strangers that close and reopen theirs at once, too
  // few to take the places), where a new connection waits behind them.
  if (!trusted && !connection_rate.take(address) && (crowded() || Clock::now() < backed_up_until)) {
    return refuse_at_once(socket);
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
  // Reads and writes that would wait report so instead (see read_head).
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
  std::pair<int, Clock::rep> chosen_order;
  for (auto& [raw, weak] : connections) {
    // An expired one is being destroyed and waits for this lock to go.
    if (raw == c || raw->evicted() || weak.expired()) continue;
    if (address_full && raw->address() != address) continue;
    const std::optional<int> rank =
        eviction_rank({raw->trusted(), raw->carried_session()}, c->trusted());
    if (!rank) continue;
    const std::pair<int, Clock::rep> order{*rank, raw->opened()};
    if (chosen == nullptr || order < chosen_order) {
      chosen = &weak;
      chosen_order = order;
    }
  }
  if (chosen != nullptr) victim = chosen->lock();
  if (victim == nullptr) return false;
  victim->start_eviction();
  ++evictions_pending;
  // Its address's place is free at once.
  auto its = per_address.find(victim->address());
  if (--its->second == 0) per_address.erase(its);
  return true;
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

void LanServer::State::run_io(asio::io_context& loop) {
  for (;;) {
    try {
      loop.run();
      break;
    } catch (const std::exception& e) {
      log_fault("a connection failed", e.what());
    } catch (...) {
      log_fault("a connection failed", "unknown fault");
    }
  }
  --running_threads;
}

void LanServer::State::help_held_lanes() {
  for (auto it = helpers.begin(); it != helpers.end();) {
    if (!it->done) {
      ++it;
      continue;
    }
    it->thread.join();
    it = helpers.erase(it);
    --helpers_running;
  }
  for (auto& lane : lanes) {
    const bool held = lane->held();
    const uint64_t done = lane->calls_done;
    if (held && lane->held_at_last_sweep && done == lane->done_at_last_sweep && !stopped &&
        helpers_running < options.max_helper_threads) {
      ++lane->runners;  // counted now, so the next sweep sees it
      ++helpers_running;
      Helper& helper = helpers.emplace_back();
      helper.thread = std::thread([this, &l = *lane, &helper] { run_helper(l, helper); });
    }
    lane->held_at_last_sweep = held;
    lane->done_at_last_sweep = done;
  }
}

void LanServer::State::run_helper(Lane& lane, Helper& helper) {
  // Leaves once another thread of the lane is free, or the lane has ended.
  while (lane.runners - lane.in_call < 2 && !lane.loop.stopped()) {
    try {
      lane.loop.run_one_for(kSweepEvery);
    } catch (const std::exception& e) {
      log_fault("a connection failed", e.what());
    } catch (...) {
      log_fault("a connection failed", "unknown fault");
    }
  }
  --lane.runners;
  helper.done = true;
}

LanServer::LanServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<LanServer>> LanServer::start(LanServerOptions options) {
  auto state = std::make_unique<State>(std::move(options));
  State& s = *state;
  const std::string& address = s.options.address;
  auto cannot_listen = [&](const ErrorCode& ec) {
    return Error{"Cannot listen on " + address + ":" + std::to_string(s.options.port) + ": " +
                 ec.message()};
  };
  make_room_for(s.options.max_connections);
  ErrorCode ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec) return cannot_listen(ec);
  const tcp::endpoint endpoint(ip, s.options.port);
  s.acceptor.open(endpoint.protocol(), ec);
  if (ec) return cannot_listen(ec);
  set_close_on_exec(s.acceptor.native_handle());
  // SO_REUSEADDR lets a restart bind while the last run's connections are
  // in TIME_WAIT; without SO_REUSEPORT no live socket can share the port.
  s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(kListenBacklog, ec);
  if (ec) return cannot_listen(ec);
  s.port = s.acceptor.local_endpoint().port();
  // The batch of accepts after each accept handler must not wait.
  s.acceptor.non_blocking(true, ec);
  const std::size_t threads = std::max<std::size_t>(1, s.options.threads);
  for (std::size_t i = 0; i < threads; ++i) {
    s.lanes.push_back(std::make_unique<Lane>());
    s.lanes.back()->runners = 1;
  }
  s.accept();
  s.sweep();
  s.running_threads = threads + 1;
  s.threads.emplace_back([&s] { s.run_io(s.io); });
  for (auto& lane : s.lanes) s.threads.emplace_back([&s, &l = *lane] { s.run_io(l.loop); });
  return std::unique_ptr<LanServer>(new LanServer(std::move(state)));
}

LanServer::~LanServer() {
  stop();
  // The sweep, which starts helpers, ends with the first thread.
  for (std::thread& t : state_->threads) t.join();
  for (Helper& helper : state_->helpers) helper.thread.join();
  state_->writer.join();
  state_->sign_in_pool.join();
  state_->large_pool.join();
}

void LanServer::stop() {
  State& s = *state_;
  if (s.stopped.exchange(true)) return;
  // The listening socket is closed before this returns, so that a start on
  // the same port right after can bind it.
  std::promise<void> closed;
  std::future<void> done = closed.get_future();
  asio::post(s.accept_strand, [&s, &closed] {
    ErrorCode ignored;
    s.acceptor.close(ignored);
    s.accept_pause.cancel();
    std::vector<std::shared_ptr<Connection>> open;
    {
      const std::lock_guard<std::mutex> lock(s.mu);
      for (auto& [raw, weak] : s.connections) {
        if (auto c = weak.lock()) open.push_back(std::move(c));
      }
    }
    closed.set_value();
    for (auto& c : open) c->on_stop();
  });
  if (!finished()) done.wait();
}

bool LanServer::serving() const { return !state_->stopped && !finished(); }

bool LanServer::finished() const { return state_->running_threads == 0; }

uint16_t LanServer::port() const { return state_->port; }

std::size_t LanServer::calls_in_progress() const { return state_->calls; }

uint64_t LanServer::calls_dropped() const { return state_->calls_dropped; }

std::size_t LanServer::large_answers_peak() const { return state_->large_in_memory_peak; }

namespace {

// `base` with the addresses that signed in kept for every run.
LanServerOptions keeping_signed_in_addresses(LanServerOptions base) {
  if (!base.api.signed_in_addresses) {
    base.api.signed_in_addresses = std::make_shared<SignedInAddresses>(base.api.now);
  }
  return base;
}

}  // namespace

LanServerSlot::LanServerSlot(LanServerOptions base)
    : base_(keeping_signed_in_addresses(std::move(base))) {}

LanServerSlot::~LanServerSlot() {
  std::vector<std::unique_ptr<LanServer>> all;
  {
    const std::lock_guard<std::mutex> lock(mu_);
    retire_locked();
    all = std::move(stopping_);
  }
  all.clear();  // waits for their connections
}

Status LanServerSlot::start(uint16_t port) {
  LanServerOptions options = base_;
  options.port = port;
  const std::lock_guard<std::mutex> lock(mu_);
  retire_locked();
  auto started = LanServer::start(std::move(options));
  if (!started.ok()) {
    start_failure_ = started.error().text;
    return started.error();
  }
  start_failure_.reset();
  current_ = std::move(started).value();
  return Status::Ok();
}

void LanServerSlot::stop() {
  const std::lock_guard<std::mutex> lock(mu_);
  start_failure_.reset();
  retire_locked();
}

std::optional<std::string> LanServerSlot::start_failure() const {
  const std::lock_guard<std::mutex> lock(mu_);
  return start_failure_;
}

bool LanServerSlot::running() const {
  const std::lock_guard<std::mutex> lock(mu_);
  return current_ != nullptr && current_->serving();
}

std::optional<LanServerSlot::Figures> LanServerSlot::figures() const {
  const std::lock_guard<std::mutex> lock(mu_);
  if (!current_) return std::nullopt;
  return Figures{current_->calls_in_progress(), current_->calls_dropped(),
                 current_->large_answers_peak()};
}

std::optional<uint16_t> LanServerSlot::port() const {
  const std::lock_guard<std::mutex> lock(mu_);
  if (current_ == nullptr || !current_->serving()) return std::nullopt;
  return current_->port();
}

void LanServerSlot::retire_locked() {
  if (current_ != nullptr) {
    current_->stop();
    stopping_.push_back(std::move(current_));
  }
  std::erase_if(stopping_, [](const std::unique_ptr<LanServer>& s) { return s->finished(); });
}

}  // namespace qs::network
