#include "network/lan_server.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <boost/asio/post.hpp>
#include <cstdio>
#include <future>
#include <limits>

#include "network/connection.h"
#include "network/server_state.h"

namespace qs::network {
namespace {

// Connections the system holds until the acceptor takes them: as many as
// it allows (it caps the number at net.core.somaxconn), so that a storm of
// connections fills it less soon. Once it is full, the system drops new
// connections' first packet, and the client sends it again only after a
// second.
constexpr int kListenBacklog = std::numeric_limits<int>::max();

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

}  // namespace

void log_fault(const char* where, const char* what) {
  std::fprintf(stderr, "LAN server: %s: %s\n", where, what);
}

void set_close_on_exec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

LanServer::LanServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<LanServer>> LanServer::start(LanServerOptions options) {
  auto state = std::make_unique<State>(std::move(options));
  State& s = *state;
  const std::string& address = s.options.address;
  auto cannot_listen = [&](const ErrorCode& ec) {
    return Error{"Cannot listen on " + address + ":" + std::to_string(s.options.port) + ": " +
                 ec.message()};
  };
  make_room_for(s.options.max_connections + s.options.max_refusals_held);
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
  state_->heavy_pool.join();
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
    s.refusals.reset_all();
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

uint64_t LanServer::connections_taken() const { return state_->connections_taken; }

std::size_t LanServer::large_answers_peak() const { return state_->large_in_memory_peak; }

namespace {

// `base` with the addresses that signed in, and the runs' names, kept for
// every run.
LanServerOptions keeping_signed_in_addresses(LanServerOptions base) {
  if (!base.api.signed_in_addresses) {
    base.api.signed_in_addresses = std::make_shared<SignedInAddresses>(base.api.now);
  }
  if (!base.api.server_runs) base.api.server_runs = std::make_shared<ServerRuns>();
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
