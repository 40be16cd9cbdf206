// One connection of the LAN server (see lan_server.h for the rules it
// keeps): it reads a request's head and body within their deadlines, runs
// the call on its lane's thread or hands it to the threads of its kind
// (writes, sign-ins, whole registers), and writes the answer, a whole
// register's from the file its rows were written into.
//
// Thread safety: its steps run on its own strand; the members the server
// calls from elsewhere say so.
#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <functional>
#include <limits>
#include <optional>

#include "network/client_pace.h"
#include "network/server_state.h"

namespace qs::network {

namespace http = boost::beast::http;

// One accepted connection. Its steps run on its own strand; a step that
// waits holds no thread. The object lives while an operation of it is
// pending or its request is with a command worker (each holds a
// shared_ptr), and leaves the server's list when it goes.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(LanServer::State& server, Lane& lane, tcp::socket socket, std::string address)
      : server_(server), lane_(lane), socket_(std::move(socket)), address_(std::move(address)) {}
  ~Connection();

  // Called once, off the connection's strand: the first step goes there.
  void start();

  // The server stops: an idle connection, or one whose request has not
  // arrived whole, closes now; one whose request runs closes after its
  // answer.
  void on_stop();

  // Called by the sweep: the step's deadline passed when `now` is past it.
  bool overdue(Clock::time_point now) const { return now.time_since_epoch().count() > deadline_; }
  // Called by the sweep once the deadline passed: ends the step.
  void cut_off();

  // Called by the server, under its lock, once, to close the connection
  // to make room for another, whatever it is doing: a whole list being
  // written is cut off at once (its client sees it end unfinished), any
  // other call that runs still sends its answer, then the connection
  // closes; a call waiting for its caller's turn is dropped unrun.
  void start_eviction();
  bool evicted() const { return evicting_; }
  // Called from any thread: ends the whole list the connection is writing,
  // once its answer has begun (its client sees it cut off, with a reset).
  void cut_list() { list_cut_ = true; }
  // True when someone signed in from the connection's address, or it
  // carried a live session.
  bool trusted() const { return trusted_; }
  void set_trusted() { trusted_ = true; }
  // True once one of its calls carried a live session or opened one.
  bool carried_session() const { return session_ != 0; }
  // The session its last call that carried one carried (0: none).
  uint64_t session() const { return session_; }
  // True while it waits for its next request.
  bool idle() const { return idle_; }
  const std::string& address() const { return address_; }
  // When it was accepted.
  Clock::rep opened() const { return opened_; }

 private:
  enum class Phase : uint8_t { kWaiting, kReading, kServing, kWriting, kClosed };

  // Sets the one deadline of the current step. The server's sweep cancels
  // the step's socket operation once it has passed; the operation then ends
  // with an error and sees `timed_out_`. A deadline is a number, not a
  // timer: re-arming a timer for every step costs a handler per cancel.
  void arm(std::chrono::milliseconds limit);
  void disarm() { deadline_ = kNoDeadline; }
  void wait_for_request();

  void begin_request();

  // Reads and writes go straight to the (non-blocking) socket while it has
  // bytes or room, and wait for the socket only when it has none: a
  // request that arrives whole is read, run and answered in one step, with
  // no hand-off between threads. Reads the head, or the body after it, as
  // far as it has arrived and hands the outcome to on_head or on_body; a
  // part that stops short waits for the socket, or the deadline, and reads
  // on.
  enum class Part : uint8_t { kHead, kBody };
  void read_part(Part part);

  void on_head(const ErrorCode& ec);

  // Sends an answer that the head decided once the client has sent its body
  // (at most the body limit of it), which is read and dropped: a client
  // that is cut off while still sending may never read the answer.
  // A client that asked "100-continue" sends no body until told to, so the
  // refusal goes out at once and the connection closes after it.
  void answer_after_body(HttpAnswer answer);

  void drop_body();

  // Reads the body, first arming its deadline when `arm_deadline`.
  void read_body(bool arm_deadline);

  void on_body(const ErrorCode& ec);

  // What a call waits for its turn on.
  enum class Work : uint8_t { kSignIn, kWrite, kHeavy, kLarge };

  // What a call's turn on a worker came to.
  struct Turn {
    enum class Kind : uint8_t {
      kDropped,   // its client left before it ran
      kAnswer,    // `answer`, held in the budget, is to be written
      kStreamed,  // its answer was sent from its file
      kCutOff,    // its answer began from its file but did not go out whole
    };
    Kind kind = Kind::kAnswer;
    HttpAnswer answer;
    bool close_after = false;  // kStreamed: the connection closes now
  };

  // What hands a call to threads that run it.
  using Post = std::function<void(std::function<void()>)>;
  static Post posting_to(asio::thread_pool& pool);
  // Hands calls to the pool's threads, each first lowered to `nice`.
  static Post posting_lowered_to(asio::thread_pool& pool, int nice);
  // Lets go of the account's turn the call holds (turn_), once called.
  std::function<void()> turn_ender();

  // Runs the call on the threads `post` hands it to and finishes it from
  // this connection's strand; `done` is called on that thread once the
  // call has run (it lets go of the places the call held).
  void run_on(const Post& post, InvokeRequest request, std::function<void()> done, Work work);

  // A whole list: runs on a thread of its own when it takes a place
  // (list_places.h; `request` is then taken). Otherwise the refusal of the
  // share that was full, for a list whose text outgrows one piece.
  std::optional<HttpAnswer> run_whole_list(InvokeRequest& request, const Caller& caller);

  // A whole list without a place (beyond_place_): its answer when its text
  // fits in one piece, beyond_place_ otherwise.
  HttpAnswer answer_within_piece(const InvokeRequest& request);

  // Runs a call that holds its account's turn (turn_), if any: a write on
  // the writing thread, a read of an account holding more calls than run at
  // full weight on a thread of lower weight, any other here on the lane's
  // thread.
  void serve(InvokeRequest request);
  // The call that waited for its caller's turn has it now.
  void take_waited_turn();
  // The call lets go of its caller's turn.
  void end_turn();

  // The call's turn has come on a worker. It is dropped unrun when the
  // client has left meanwhile; a whole register is sent from its file.
  Turn take_turn(const InvokeRequest& request, Work work);

  Turn dropped(Work work);

  // Runs a large call with its rows read as fast as the database gives
  // them: past its first piece the answer begins, what the client's socket
  // takes at once goes straight out and the rest waits in a file of its own
  // (commands/answer_spool.h), so the read snapshot ends with the rows; the
  // file then goes out at the client's pace (answer_stream.h): chunked, or
  // for an HTTP/1.0 client ended by closing the connection. A call refused,
  // or failed within its first piece, is answered as usual with the reason;
  // one that fails later is cut off. Runs on a worker while nothing else
  // uses the socket.
  Turn stream(const InvokeRequest& request);

  void after_turn(Turn turn);

  // True when the client has closed its end of the connection or reset
  // it. Called while the call is with a worker, when nothing else uses the
  // socket. A client that only ended its sending half counts as gone too:
  // HTTP clients do not do that and wait for the answer.
  bool client_left();

  // A call dropped unrun: its connection closes.
  void drop_call();

  // `stream`: see LanApi::answer_call.
  HttpAnswer answer(const InvokeRequest& request, JsonSink* stream = nullptr);

  // What `f` gives, or a 500 when it throws: a fault in one call never ends
  // the server.
  template <class R, class F>
  static R guarded(F&& f);

  void send(HttpAnswer answer) { write(keep(std::move(answer))); }

  // Every answer held until the client takes it counts against the
  // server's budget; a large one beyond it is refused instead of held.
  HttpAnswer keep(HttpAnswer answer);

  // Writes an answer that keep() has counted.
  void write(HttpAnswer answer);

  // Writes what is left of the answer piece by piece; the write deadline
  // counts from the last piece the client took, so a slow client that keeps
  // taking gets its whole answer.
  void write_rest(bool close_after, bool from_worker);

  // The status line and headers of `answer`; the caller sets its length or
  // framing.
  template <class Body>
  void set_head(http::response<Body>& response, const HttpAnswer& answer, bool close_after);

  void after_answer(const ErrorCode& ec, bool close_after, bool from_worker);

  // Closes after an answer: what the client still sends is read and dropped
  // for a moment first, since closing with unread bytes resets the
  // connection, and a reset can destroy the answer before the client reads
  // it.
  void linger_close();
  void drop_rest();

  void release_answer();

  // `reset`: with a reset, which also drops what the system still holds to
  // send.
  void close(bool reset = false);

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
  std::atomic<uint64_t> session_{0};
  std::atomic<bool> idle_{false};
  // Bytes of the answer being written, counted in the server's budget.
  std::size_t held_bytes_ = 0;
  // Counted in the server's large calls in memory.
  bool large_turn_ = false;
  // The account whose turn the call holds or waits for (CallerShares),
  // empty when none; the call that waits for it.
  std::string turn_;
  std::optional<InvokeRequest> waiting_;
  // A whole list is with its worker.
  bool whole_list_ = false;
  // A whole list runs without a place: what it is answered when its text
  // outgrows one piece.
  std::optional<HttpAnswer> beyond_place_;
  // Set once to end the whole list being written (its stream sees it):
  // its place, or its file's bytes, went to another caller.
  std::atomic<bool> list_cut_{false};
  // Who asked the whole list, for its place and its turns at its rows.
  ListPlaces::Holder list_holder_;
  // Whom the whole list's file is for in the files' budget: its account,
  // else its computer.
  std::string list_owner_;
  // How fast the whole list's client takes it, for its place.
  ClientPace list_pace_;
};

}  // namespace qs::network
