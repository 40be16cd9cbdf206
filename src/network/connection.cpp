#include "network/connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <variant>

#include "commands/answer_spool.h"
#include "commands/command_table.h"
#include "commands/door.h"
#include "network/answer_stream.h"
#include "network/thread_weight.h"

namespace qs::network {
namespace {

// The longest head a counter sends is a few hundred bytes.
constexpr uint32_t kHeadLimit = 16 * 1024;
// How long a closing connection waits for the client to stop sending.
constexpr auto kLinger = std::chrono::milliseconds(2000);

// A whole list's text on its way to its client. Up to one piece of the
// writer's is held in memory, so that a short list is answered as any
// answer is, and a list that fails within it is answered with the reason.
// Past it the answer begins, and the text goes to its client as the socket
// takes it, or to the list's file (commands/answer_spool.h) to follow at
// the client's pace: the read then ends with its rows whatever the client
// takes, and a list whose file cannot be made is refused with a sentence.
class SentThrough final : public JsonSink {
 public:
  static constexpr std::size_t kHeldInMemory = JsonWriter::kPiece;

  // `owner`: whom the list's file is for, in the files' budget.
  // `between_pieces` is called before each piece after the answer began;
  // false ends the list there.
  SentThrough(std::filesystem::path folder, commands::SpoolOwner owner, AnswerStream& out,
              std::function<void()> begin, std::function<bool()> between_pieces)
      : folder_(std::move(folder)),
        owner_(std::move(owner)),
        out_(out),
        begin_(std::move(begin)),
        between_pieces_(std::move(between_pieces)) {}

  // False once the client can no longer get the answer whole, or its file
  // could not be made or cannot take what waits: the rest of the rows is
  // then not read.
  bool take(std::string_view text) override {
    if (failure_) return false;
    if (spool_ && !between_pieces_()) return false;
    if (!spool_) {
      if (held_.size() + text.size() <= kHeldInMemory) {
        held_ += text;
        return true;
      }
      auto spool = commands::AnswerSpool::open(folder_, commands::answer_spool_budget(), owner_);
      if (!spool.ok()) {
        failure_ = spool.error().text;
        return false;
      }
      spool_ = std::move(spool).value();
      begin_();
      const std::string held = std::exchange(held_, {});
      if (!out_.pass(held, *spool_)) return false;
    }
    return out_.pass(text, *spool_);
  }

  // Why the list was refused before its answer began; nothing otherwise.
  const std::optional<std::string>& refusal() const { return failure_; }
  // The whole text of a list that was held in memory (the answer never
  // began), for the caller to take once.
  std::string take_held() { return std::move(held_); }
  // The list's file, once its answer began.
  const commands::AnswerSpool* spool() const { return spool_.get(); }

 private:
  const std::filesystem::path folder_;
  const commands::SpoolOwner owner_;
  AnswerStream& out_;
  const std::function<void()> begin_;
  const std::function<bool()> between_pieces_;
  std::string held_;
  std::unique_ptr<commands::AnswerSpool> spool_;
  std::optional<std::string> failure_;
};

// A whole list's text held in memory while it fits in one piece of the
// writer's: the list that runs without a place of its own.
class HeldWithinPiece final : public JsonSink {
 public:
  bool take(std::string_view text) override {
    if (outgrown_ || held_.size() + text.size() > JsonWriter::kPiece) {
      outgrown_ = true;
      return false;
    }
    held_ += text;
    return true;
  }
  // True once the text did not fit: the rest of the rows was not read.
  bool outgrown() const { return outgrown_; }
  std::string take_held() { return std::move(held_); }

 private:
  std::string held_;
  bool outgrown_ = false;
};

// A whole list's turns at reading its rows (build_turns.h): between two
// pieces, a list of a caller holding more than its free lists gives back
// the turn it held and waits for the next one.
class PieceTurns {
 public:
  PieceTurns(BuildTurns& turns, const ListPlaces& places, const ListPlaces::Holder& holder,
             std::string caller, std::size_t read_freely, std::function<bool()> ended)
      : turns_(turns),
        places_(places),
        holder_(holder),
        caller_(std::move(caller)),
        read_freely_(read_freely),
        ended_(std::move(ended)) {}
  ~PieceTurns() { give_back(); }
  PieceTurns(const PieceTurns&) = delete;
  PieceTurns& operator=(const PieceTurns&) = delete;

  // False when the list ended while it waited for its turn.
  bool between_pieces() {
    give_back();
    if (places_.held_by(holder_) <= read_freely_) return true;
    holding_ = turns_.take(caller_, ended_);
    return holding_;
  }
  // The rows are all read: the turn goes to another list, whatever the
  // client then takes.
  void give_back() {
    if (holding_) turns_.give_back();
    holding_ = false;
  }

 private:
  BuildTurns& turns_;
  const ListPlaces& places_;
  const ListPlaces::Holder& holder_;
  const std::string caller_;
  const std::size_t read_freely_;
  const std::function<bool()> ended_;
  bool holding_ = false;
};

std::string text_of(boost::beast::string_view v) { return std::string(v.data(), v.size()); }

}  // namespace

Connection::~Connection() {
  release_answer();
  server_.forget(this, address_);
}

void Connection::start() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->wait_for_request(); });
}

void Connection::on_stop() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    if (self->phase_ == Phase::kWaiting || self->phase_ == Phase::kReading) self->close();
  });
}

void Connection::arm(std::chrono::milliseconds limit) {
  timed_out_ = false;
  deadline_ = (Clock::now() + limit).time_since_epoch().count();
}

void Connection::cut_off() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    if (!self->overdue(Clock::now())) return;
    self->timed_out_ = true;
    ErrorCode ignored;
    self->socket_.cancel(ignored);
  });
}

void Connection::wait_for_request() {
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
  idle_ = true;
  socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const ErrorCode& ec) {
    if (self->server_.stopped || (ec && !self->timed_out_)) return self->close();
    // A request that arrived while this lane was busy is served, not cut
    // off with the idle deadline.
    ErrorCode ignored;
    if (self->timed_out_ && self->socket_.available(ignored) == 0) return self->close();
    self->begin_request();
  });
}

void Connection::start_eviction() {
  evicting_ = true;
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    // A call waiting for its caller's turn is dropped when the turn comes.
    // An answer being written is cut off with a reset: closed in order, an
    // answer that ends with its connection (HTTP/1.0) would read as whole.
    if (self->phase_ != Phase::kServing || self->waiting_) {
      return self->close(/*reset=*/self->phase_ == Phase::kWriting);
    }
    // A whole list ends now, however slowly its client takes it: its
    // worker's stream sees the cut (within a tenth of a second when it
    // waits for room) and the connection is then reset. The socket stays
    // open until the worker is done.
    if (self->whole_list_) self->cut_list();
  });
}

void Connection::begin_request() {
  phase_ = Phase::kReading;
  idle_ = false;
  head_only_ = false;
  expects_continue_ = false;
  parser_.emplace();
  parser_->header_limit(kHeadLimit);
  // The body's limit is set once the head has been read: a refusal that
  // the head decides (415 before 413) comes first.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  arm(server_.options.head_deadline);
  read_part(Part::kHead);
}

void Connection::read_part(Part part) {
  ErrorCode ec;
  if (part == Part::kHead) {
    http::read_header(socket_, buffer_, *parser_, ec);
  } else {
    http::read(socket_, buffer_, *parser_, ec);
  }
  const auto then = part == Part::kHead ? &Connection::on_head : &Connection::on_body;
  if (ec != asio::error::would_block) return (this->*then)(ec);
  // Past the deadline: what had arrived was read just now.
  if (timed_out_) return (this->*then)(asio::error::timed_out);
  socket_.async_wait(tcp::socket::wait_read,
                     [self = shared_from_this(), part, then](const ErrorCode& ec) {
                       if (ec && !self->timed_out_) return ((*self).*then)(ec);
                       self->read_part(part);
                     });
}

void Connection::on_head(const ErrorCode& ec) {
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
  // Several headers make one list of codings.
  for (auto [at, end] = req.equal_range(http::field::transfer_encoding); at != end; ++at) {
    head_.transfer_encoding = head_.transfer_encoding
                                  ? *head_.transfer_encoding + ", " + text_of(at->value())
                                  : text_of(at->value());
  }
  head_.authorization = text_of(req[http::field::authorization]);
  head_.remote_address = address_;
  head_only_ = req.method() == http::verb::head;
  keep_alive_ = req.keep_alive();
  http_10_ = req.version() == 10;

  expects_continue_ = boost::beast::iequals(req[http::field::expect], "100-continue");

  std::optional<HttpAnswer> answer = server_.api.answer_head(head_);
  if (answer) return answer_after_body(std::move(*answer));
  if (parser_->content_length() && *parser_->content_length() > commands::kMaxNetworkMessageBytes) {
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

void Connection::answer_after_body(HttpAnswer answer) {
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
  to_drop_ =
      std::min<uint64_t>(parser_->content_length().value_or(0), commands::kMaxNetworkMessageBytes);
  drop_body();
}

void Connection::drop_body() {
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

void Connection::read_body(bool arm_deadline) {
  if (arm_deadline) arm(server_.options.body_deadline);
  read_part(Part::kBody);
}

void Connection::on_body(const ErrorCode& ec) {
  if (server_.stopped) return close();
  if (ec) {
    const BodyFault fault = ec == http::error::body_limit ? BodyFault::kTooLarge
                            : timed_out_                  ? BodyFault::kTooSlow
                            : ec == http::error::bad_chunk || ec == http::error::bad_chunk_extension
                                ? BodyFault::kBadChunks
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
    return run_on(
        [this](std::function<void()> call) {
          // A counter's sign-in goes ahead of the strangers' waiting.
          server_.sign_in_queue.post(trusted_, std::move(call));
        },
        std::move(request), [queue] { queue->leave(); }, Work::kSignIn);
  }
  const Caller caller = server_.api.caller(head_, request);
  if (caller.session != 0 && caller.session != session_) {
    // Counted among its session's connections before it runs: a session
    // beyond its connections gives up its oldest, even one that is still
    // writing a whole list.
    session_ = caller.session;
    server_.hold_session(this);
  }
  const commands::CommandRow* row = commands::find_command(request.cmd);
  if (row != nullptr && row->whole_register) {
    std::optional<HttpAnswer> refusal = run_whole_list(request, caller);
    if (!refusal) return;
    // Without a place a list runs as any call, and is answered when its
    // text fits in one piece (a day's, an order's tasks): only a longer
    // one needs a place, and gets the refusal.
    beyond_place_ = std::move(refusal);
  }
  // A call without a session (the version, the first-run state, the
  // non-secret settings) runs at once.
  if (caller.account == 0) return serve(std::move(request));
  // Every other call takes its account's turn: beyond its share of calls
  // at once it waits, holding no thread, until one of its own has ended.
  turn_ = account_caller(caller.account);
  const bool now = server_.turns.enter(turn_, [self = shared_from_this()] {
    asio::post(self->socket_.get_executor(), [self] { self->take_waited_turn(); });
  });
  // Its turn comes on this strand, after this step.
  if (!now) {
    waiting_ = std::move(request);
    return;
  }
  serve(std::move(request));
}

std::optional<HttpAnswer> Connection::run_whole_list(InvokeRequest& request, const Caller& caller) {
  // A call without a session is refused by the command itself.
  const ListPlaces::Holder holder{address_caller(address_),
                                  caller.account != 0 ? account_caller(caller.account) : ""};
  list_pace_.taken = 0;
  list_pace_.behind = false;
  const ListPlaces::Entered place = server_.lists.enter(
      holder,
      [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->cut_list();
      },
      &list_pace_);
  switch (place.refusal) {
    case ListPlaces::Refusal::kServer:
      return server_.api.busy(head_);
    case ListPlaces::Refusal::kAddress:
      return server_.api.busy_address(head_);
    case ListPlaces::Refusal::kAccount:
      return server_.api.busy_account(head_);
    case ListPlaces::Refusal::kNone:
      break;
  }
  // Whole registers run on threads of their own, side by side, so that
  // none waits for another's client; each is written as its rows are
  // read, holding a piece of text.
  list_cut_ = false;
  list_holder_ = holder;
  list_owner_ = holder.account.empty() ? holder.address : holder.account;
  whole_list_ = true;
  run_on(
      posting_to(server_.large_pool), std::move(request),
      [&lists = server_.lists, ticket = place.ticket] { lists.leave(ticket); }, Work::kLarge);
  return std::nullopt;
}

void Connection::serve(InvokeRequest request) {
  if (LanApi::writes(request)) {
    // Writers take turns on the server's one writing thread, round the
    // callers (write_queue.h); this lane goes on serving its other
    // connections meanwhile.
    const std::string writer = turn_.empty() ? address_caller(address_) : turn_;
    return run_on([&queue = server_.writer,
                   writer](std::function<void()> call) { queue.post(writer, std::move(call)); },
                  std::move(request), turn_ender(), Work::kWrite);
  }
  if (!turn_.empty() && !beyond_place_ &&
      server_.turns.held(turn_) > server_.options.calls_at_full_weight) {
    // An account holding more calls than run at full weight: its read
    // runs on a thread of lower weight, its lane going on meanwhile.
    return run_on(posting_lowered_to(server_.heavy_pool, server_.options.heavy_callers_nice),
                  std::move(request), turn_ender(), Work::kHeavy);
  }
  // Any other call runs here, on the lane's thread.
  ++lane_.in_call;
  HttpAnswer answer = beyond_place_ ? answer_within_piece(request) : this->answer(request);
  --lane_.in_call;
  ++lane_.calls_done;
  end_turn();
  send(std::move(answer));
}

void Connection::take_waited_turn() {
  InvokeRequest request = std::move(*waiting_);
  waiting_.reset();
  // Its client left while it waited, or the connection gave up its place.
  if (evicting_ || client_left()) {
    end_turn();
    ++server_.calls_dropped;
    return drop_call();
  }
  serve(std::move(request));
}

void Connection::end_turn() {
  if (turn_.empty()) return;
  server_.turns.leave(turn_);
  turn_.clear();
}

Connection::Post Connection::posting_to(asio::thread_pool& pool) {
  return [&pool](std::function<void()> call) { asio::post(pool, std::move(call)); };
}

Connection::Post Connection::posting_lowered_to(asio::thread_pool& pool, int nice) {
  return [&pool, nice](std::function<void()> call) {
    asio::post(pool, [nice, call = std::move(call)] {
      lower_this_thread(nice);
      call();
    });
  };
}

std::function<void()> Connection::turn_ender() {
  return [&turns = server_.turns, turn = std::exchange(turn_, {})] {
    if (!turn.empty()) turns.leave(turn);
  };
}

void Connection::run_on(const Post& post, InvokeRequest request, std::function<void()> done,
                        Work work) {
  post([self = shared_from_this(), request = std::move(request), done = std::move(done), work] {
    Turn turn = self->take_turn(request, work);
    done();
    asio::post(self->socket_.get_executor(),
               [self, turn = std::move(turn)]() mutable { self->after_turn(std::move(turn)); });
  });
}

Connection::Turn Connection::take_turn(const InvokeRequest& request, Work work) {
  if (client_left()) return dropped(work);
  if (work != Work::kLarge) return {Turn::Kind::kAnswer, keep(answer(request))};
  server_.large_call_began();
  large_turn_ = true;
  return stream(request);
}

Connection::Turn Connection::dropped(Work work) {
  if (work == Work::kSignIn) server_.api.drop_sign_in(head_);
  ++server_.calls_dropped;
  return {Turn::Kind::kDropped};
}

Connection::Turn Connection::stream(const InvokeRequest& request) {
  // The rows are read as fast as the database gives them, and what the
  // client does not take at once waits in a file of its own: the call, and
  // with it its read snapshot, ends once they are all read, whatever the
  // client then takes.
  const bool chunked = !http_10_;
  bool close_after = false;
  AnswerStream out(socket_.native_handle(), server_.options.write_deadline, server_.stopped,
                   &list_cut_, &list_pace_);
  const auto begin = [&](const HttpAnswer& answer) {
    close_after = !keep_alive_ || !chunked || server_.stopped || evicting_;
    http::response<http::empty_body> head;
    set_head(head, answer, close_after);
    if (chunked) head.chunked(true);
    std::ostringstream head_text;
    head_text << head.base();
    out.begin(std::move(head_text).str(), chunked);
  };
  PieceTurns turns(server_.build_turns, server_.lists, list_holder_, list_owner_,
                   server_.options.lists_read_freely,
                   [this] { return server_.stopped || list_cut_; });
  SentThrough sink(
      commands::spool_folder(server_.options.api.db_path), {list_owner_, &list_cut_}, out,
      [&] { begin(server_.api.streamed_head(head_, request)); },
      [&] { return turns.between_pieces(); });
  HttpAnswer answer = this->answer(request, &sink);
  turns.give_back();
  if (!out.begun()) {
    if (const auto& refused = sink.refusal()) {
      return {Turn::Kind::kAnswer, keep(server_.api.busy(head_, *refused))};
    }
    // A list held in memory whole, or refused, or failed while its first
    // rows were read (answered with the reason), goes out as any answer.
    if (answer.status == 200) answer.body = sink.take_held();
    return {Turn::Kind::kAnswer, keep(std::move(answer))};
  }
  // Its client has had part of it: a list that then failed is cut off,
  // which every client shows as an error.
  if (answer.status != 200 || !sink.spool() || sink.spool()->failure() ||
      !out.finish(*sink.spool())) {
    return {Turn::Kind::kCutOff};
  }
  return {Turn::Kind::kStreamed, {}, close_after};
}

void Connection::after_turn(Turn turn) {
  whole_list_ = false;
  switch (turn.kind) {
    case Turn::Kind::kDropped:
      return drop_call();
    case Turn::Kind::kAnswer:
      return write(std::move(turn.answer));
    case Turn::Kind::kStreamed:
    case Turn::Kind::kCutOff:
      phase_ = Phase::kWriting;
      server_.answers.note_large_release();
      return after_answer(turn.kind == Turn::Kind::kCutOff ? asio::error::broken_pipe : ErrorCode{},
                          turn.close_after, /*from_worker=*/true);
  }
}

bool Connection::client_left() {
  pollfd end{.fd = socket_.native_handle(), .events = POLLRDHUP};
  return ::poll(&end, 1, 0) > 0 && (end.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void Connection::drop_call() {
  --server_.calls;
  close();
}

HttpAnswer Connection::answer(const InvokeRequest& request, JsonSink* stream) {
  HttpAnswer answer =
      guarded<HttpAnswer>([&] { return server_.api.answer_call(head_, request, stream); });
  if (!trusted_ && server_.api.signed_in_from(address_)) trusted_ = true;
  if (answer.session != 0 && answer.session != session_) {
    session_ = answer.session;
    server_.hold_session(this);
  }
  return answer;
}

HttpAnswer Connection::answer_within_piece(const InvokeRequest& request) {
  HeldWithinPiece text;
  HttpAnswer answer = this->answer(request, &text);
  HttpAnswer refusal = std::move(*beyond_place_);
  beyond_place_.reset();
  if (text.outgrown()) return refusal;
  if (answer.status == 200) answer.body = text.take_held();
  return answer;
}

template <class R, class F>
R Connection::guarded(F&& f) {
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

HttpAnswer Connection::keep(HttpAnswer answer) {
  if (!server_.answers.hold(answer.body.size())) {
    answer = server_.api.busy(head_);
    server_.answers.hold_anyway(answer.body.size());
  }
  held_bytes_ = answer.body.size();
  return answer;
}

void Connection::write(HttpAnswer answer) {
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
  write_rest(close_after, from_worker);
}

void Connection::write_rest(bool close_after, bool from_worker) {
  http::async_write_some(socket_, *serializer_,
                         [self = shared_from_this(), close_after, from_worker](const ErrorCode& ec,
                                                                               std::size_t taken) {
                           if (ec || self->serializer_->is_done()) {
                             return self->after_answer(ec, close_after, from_worker);
                           }
                           if (taken > 0) self->arm(self->server_.options.write_deadline);
                           self->write_rest(close_after, from_worker);
                         });
}

template <class Body>
void Connection::set_head(http::response<Body>& response, const HttpAnswer& answer,
                          bool close_after) {
  response.version(11);
  response.result(static_cast<unsigned>(answer.status));
  for (const auto& [name, value] : answer.headers) response.insert(name, value);
  if (!answer.content_type.empty()) response.set(http::field::content_type, answer.content_type);
  response.keep_alive(!close_after);
  // An HTTP/1.0 client keeps the connection only when told so.
  if (!close_after && http_10_) response.set(http::field::connection, "keep-alive");
}

void Connection::after_answer(const ErrorCode& ec, bool close_after, bool from_worker) {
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

void Connection::linger_close() {
  ErrorCode ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  arm(kLinger);
  drop_rest();
}

void Connection::drop_rest() {
  buffer_.clear();
  socket_.async_read_some(buffer_.prepare(64 * 1024),
                          [self = shared_from_this()](const ErrorCode& ec, std::size_t) {
                            if (ec) return self->close();
                            self->drop_rest();
                          });
}

void Connection::release_answer() {
  server_.answers.release(held_bytes_);
  held_bytes_ = 0;
  if (large_turn_) {
    large_turn_ = false;
    --server_.large_in_memory;
  }
}

void Connection::close(bool reset) {
  if (phase_ == Phase::kClosed) return;
  phase_ = Phase::kClosed;
  disarm();
  ErrorCode ignored;
  if (reset) {
    if (server_.options.before_reset) server_.options.before_reset(socket_.native_handle());
    socket_.set_option(asio::socket_base::linger(true, 0), ignored);
  } else {
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
  }
  socket_.close(ignored);
}

}  // namespace qs::network
