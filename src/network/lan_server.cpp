#include "network/lan_server.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

namespace qs::network {
namespace {

constexpr int kListenBacklog = 128;
// Requests a client may send on one connection before it is closed and
// opened anew; high, so that busy counters keep their connections.
constexpr std::size_t kKeepAliveRequests = 100000;

}  // namespace

struct LanServer::State {
  explicit State(LanServerOptions o) : options(std::move(o)), api(options.api) {}

  LanServerOptions options;
  LanApi api;
  httplib::Server http;
  std::thread thread;
  std::atomic<bool> stopped{false};
  std::atomic<bool> ended{false};
  int listen_socket = -1;
  uint16_t port = 0;
};

LanServer::LanServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<LanServer>> LanServer::start(LanServerOptions options) {
  auto state = std::make_unique<State>(std::move(options));
  State& s = *state;
  s.api.install(s.http);
  const std::size_t workers = s.options.worker_threads;
  s.http.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  s.http.set_keep_alive_max_count(kKeepAliveRequests);
  // An answer is written in pieces; without this, small answers wait for
  // the client's delayed acknowledgement.
  s.http.set_tcp_nodelay(true);
  // The library's default adds SO_REUSEPORT, which would let a second
  // server share the port. Child processes must not inherit the socket, or
  // the port would stay taken after a stop.
  s.http.set_socket_options([&s](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    fcntl(sock, F_SETFD, FD_CLOEXEC);
    s.listen_socket = sock;
  });
  const std::string& address = s.options.address;
  const int port = s.options.port;
  const int bound = port == 0 ? s.http.bind_to_any_port(address)
                              : (s.http.bind_to_port(address, port) ? port : -1);
  if (bound <= 0) {
    return Error{"Cannot listen on " + address + ":" + std::to_string(port) +
                 ": the port is in use or not available"};
  }
  s.port = static_cast<uint16_t>(bound);
  // The library listens with a short backlog; widen it for bursts of new
  // connections from several counters.
  ::listen(s.listen_socket, kListenBacklog);
  s.thread = std::thread([&s] {
    s.http.listen_after_bind();
    s.ended = true;
  });
  // A stop before the library marks itself running would be lost.
  while (!s.http.is_running() && !s.ended) std::this_thread::yield();
  return std::unique_ptr<LanServer>(new LanServer(std::move(state)));
}

LanServer::~LanServer() {
  stop();
  if (state_->thread.joinable()) state_->thread.join();
}

void LanServer::stop() {
  if (!state_->stopped.exchange(true)) state_->http.stop();
}

bool LanServer::serving() const { return !state_->stopped && !state_->ended; }

bool LanServer::finished() const { return state_->ended; }

uint16_t LanServer::port() const { return state_->port; }

LanServerSlot::LanServerSlot(LanServerOptions base) : base_(std::move(base)) {}

LanServerSlot::~LanServerSlot() {
  std::vector<std::unique_ptr<LanServer>> all;
  {
    const std::lock_guard<std::mutex> lock(mu_);
    retire_locked();
    all = std::move(stopping_);
  }
  all.clear();  // waits for their connections
}

void LanServerSlot::start(uint16_t port) {
  LanServerOptions options = base_;
  options.port = port;
  const std::lock_guard<std::mutex> lock(mu_);
  retire_locked();
  auto server = LanServer::start(std::move(options));
  // A port that cannot be bound leaves the slot empty: the status reads
  // false, which is how the page learns of it.
  if (server.ok()) current_ = std::move(server).value();
}

void LanServerSlot::stop() {
  const std::lock_guard<std::mutex> lock(mu_);
  retire_locked();
}

bool LanServerSlot::running() const {
  const std::lock_guard<std::mutex> lock(mu_);
  return current_ != nullptr && current_->serving();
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
