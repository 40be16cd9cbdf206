// The LAN server under load, on loopback:
//   1. invoke requests per second of a light command (get_app_version, with
//      a session token) over 16 keep-alive connections, beside a bare
//      Boost.Beast handler and a bare cpp-httplib handler that answer the
//      same JSON on the same route;
//   2. create_order latency with eight client terminals sending orders at
//      once (median and 99th percentile), beside one terminal alone;
//   3. a signed-in terminal's calls while 200 connections send their head a
//      byte every 3 s and 500 more sit idle (each reopened when the server
//      closes it), beside the same calls without them;
//   4. 64 terminals writing orders back to back on keep-alive connections:
//      calls per connection and each connection's longest wait;
//   5. sign-in time for an unknown name beside a wrong password.
// With `--shop <laundry.db>` (a copy of a seeded shop: it is written to),
// instead, on a server over that shop:
//   6. the process's memory while connections ask for large answers and
//      never read them (list_orders for 200,000 rows, for 1,000 rows from
//      200 connections, whole reports and the task list, and the payment
//      register asked three times pipelined on each connection beside a
//      counter writing orders; eight connections to a signed-in address),
//      and how long the server still works for them once they have left;
//   6b. a reader taking the whole payment register at 1 MB/s beside eight
//      counters taking theirs at full speed;
//   6c. the terminal, a connection per call, and its create_order (the
//      share answered within 5 s and the median, alone and beside), beside
//      one cashier account signed in from 32 addresses, each with 32
//      keep-alive connections calling get_dashboard_kpis back to back;
//   7. a signed-in terminal that opens a connection per call, beside 199
//      addresses x 32 idle connections reopened as soon as they close, and
//      beside 199 x 2 that their clients close and reopen without pause;
//   8. the same terminal, and its own sign-in, beside 199 addresses x 4
//      connections sending wrong passwords, and again once the server has
//      been stopped and started;
//   9. the same terminal, opening a connection per call and keeping one,
//      beside 32 addresses x 32 connections that each send a head
//      announcing a body and nothing more, trickle a head, trickle a body,
//      or pile up requests whose answers they never read; and beside 32
//      idle connections from the terminal's own address;
//  10. pings over HTTP/1.0 with "Connection: keep-alive", as `ab -k` sends
//      them.
//  11. (only when asked) a tablet taking the whole payment register at
//      20 KB/s for `--minutes` (10) beside four counters, each writing a
//      create_order and a record_payment every half second, after a minute
//      of the counters alone: the shop's log each minute, at most, and once
//      the tablet has gone.
//  12. (only when asked) the fair shares: 20 counters, each signed in with
//      an account of its own, asking a month of the payment register, an
//      order's tasks and a month of the expenses and writing orders, quiet
//      and then beside four accounts that each keep 16 whole registers
//      trickling at 8 KiB every 2 s (from two addresses each), beside one
//      and two such accounts filling the answer files' budget, and beside
//      one account's 32 x 32 reading connections with a counter opening a
//      connection per call: the share answered and the p99 against a
//      quiet run measured just before each attack (the counter opening a
//      connection per call alone, and beside the quiet counters). The server
//      runs on half the processors and every client on the other half
//      (processor_split.h), as the counters and the attackers are other
//      machines on a shop's LAN.
// `--only memory|registers|cashier-flood|full-house|sign-ins|busy-strangers|
// keep-alive|slow-reader|fair-shares` after the shop runs 6, 6b, 6c, 7, 8,
// 9, 10, 11 or 12 alone; `--only fair-flood` runs the last attack of 12
// (the reading connections, with its own quiet runs) alone, `--only
// fair-files` the two attacks that fill the answer files (each with its
// quiet run) alone.
// `--answer-budget-mib N` gives the server that budget of answer text
// instead of its own, so that a smaller shop's registers exceed it as a
// larger shop's would.
// Beside 7 it prints the connections the system turned away at its
// listening sockets meanwhile (each costs its client a second).
// Terminals and the connections that hold the server come from addresses of
// their own on loopback (127.0.x.y), as they would from machines of a shop.
// The light-call throughput is measured in rounds that alternate the LAN
// server and the bare Beast handler, so both meet the same machine.
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/answer_spool.h"
#include "commands/door.h"
#include "commands/invoke.h"
#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "db/wal_checkpointer.h"
#include "network/lan_server.h"
#include "processor_split.h"
#include "support/order_input.h"
#include "timing.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr int kConnections = 16;
constexpr auto kRunFor = std::chrono::seconds(3);
constexpr int kTerminals = 8;
constexpr int kOrdersEach = 250;
constexpr int kTerminalCalls = 300;
constexpr int kSlowHolders = 200;
constexpr int kIdleHolders = 500;
constexpr int kBusyTerminals = 64;
constexpr int kSignIns = 9;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "lan_bench: %s\n", what.c_str());
  std::exit(1);
}

// What a refused or dropped request does to a throughput run: the LAN
// server must answer every one; a reference server (a bare handler) that
// drops one now and then has it counted, and the client goes on.
enum class Refusal : uint8_t { kFails, kCounted };

struct Throughput {
  double per_second = 0;
  int64_t dropped = 0;  // Refusal::kCounted only
};

// Requests per second that `connections` clients, each on its own
// keep-alive connection, get answered with 200 in `kRunFor`.
Throughput requests_per_second(uint16_t port, const httplib::Headers& headers,
                               const std::string& body, Refusal refusal,
                               std::chrono::seconds run_for = kRunFor) {
  std::atomic<bool> go{false};
  std::atomic<bool> stop{false};
  std::atomic<int64_t> answered{0};
  std::atomic<int64_t> dropped{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kConnections; ++c) {
    clients.emplace_back([&] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      while (!go) std::this_thread::yield();
      int64_t mine = 0;
      while (!stop) {
        auto r = client.Post("/api/v1/invoke", headers, body, "application/json");
        if (!r || r->status != 200) {
          if (refusal == Refusal::kCounted) {
            ++dropped;
            continue;
          }
          fail("a benchmark request was refused: " +
               (r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error())));
        }
        ++mine;
      }
      answered += mine;
    });
  }
  const auto started = Clock::now();
  go = true;
  std::this_thread::sleep_for(run_for);
  stop = true;
  for (auto& t : clients) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  return {static_cast<double>(answered) / seconds, dropped};
}

std::string sign_in(uint16_t port, const std::string& username, const std::string& password) {
  httplib::Client client("127.0.0.1", port);
  auto r = client.Post(
      "/api/v1/invoke",
      Json{{"cmd", "login"}, {"args", {{"username", username}, {"password", password}}}}.dump(),
      "application/json");
  if (!r || r->status != 200) fail("sign-in failed");
  return Json::parse(r->body)["session_token"];
}

Json order_input(int64_t price) { return qs::testing::one_shirt_order(price); }

struct OrderRun {
  std::vector<double> ms;  // the latency of every answered create_order
  int refused = 0;
  std::string last_refusal;
};

// Each of `terminals` clients creates kOrdersEach orders, from `from` (the
// address the token's session signed in from).
OrderRun order_latencies(uint16_t port, const std::string& token, int terminals,
                         const std::string& from = "127.0.0.1") {
  std::mutex mu;
  OrderRun run;
  std::vector<std::thread> clients;
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  for (int c = 0; c < terminals; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_interface(from);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(std::chrono::seconds(60));
      for (int i = 0; i < kOrdersEach; ++i) {
        const std::string body =
            Json{{"cmd", "create_order"}, {"args", {{"input", order_input(100 + c + i)}}}}.dump();
        const auto started = Clock::now();
        auto r = client.Post("/api/v1/invoke", auth, body, "application/json");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        const std::lock_guard<std::mutex> lock(mu);
        if (r && r->status == 200) {
          run.ms.push_back(ms);
        } else {
          run.refused += 1;
          run.last_refusal = r ? r->body : httplib::to_string(r.error());
        }
      }
    });
  }
  for (auto& t : clients) t.join();
  return run;
}

// A bare Boost.Beast server: one thread per connection reads a request and
// writes the same fixed answer; nothing else.
class BareBeast {
 public:
  BareBeast() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] { accept_loop(); });
  }
  ~BareBeast() {
    // A blocking accept does not notice a close: wake it with a connection.
    stopping_ = true;
    {
      boost::asio::ip::tcp::socket wake(io_);
      boost::system::error_code ignored;
      wake.connect(acceptor_.local_endpoint(), ignored);
    }
    thread_.join();
    for (auto& t : connections_) t.join();
  }
  uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  void accept_loop() {
    for (;;) {
      boost::asio::ip::tcp::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stopping_) return;
      socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
      connections_.emplace_back([s = std::move(socket)]() mutable {
        namespace http = boost::beast::http;
        boost::beast::flat_buffer buffer;
        for (;;) {
          http::request<http::string_body> req;
          boost::system::error_code read_ec;
          http::read(s, buffer, req, read_ec);
          if (read_ec) return;
          http::response<http::string_body> res{http::status::ok, 11};
          res.set(http::field::content_type, "application/json");
          res.body() = "\"" QS_APP_VERSION "\"";
          res.prepare_payload();
          res.keep_alive(req.keep_alive());
          http::write(s, res, read_ec);
          if (read_ec) return;
        }
      });
    }
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> connections_;
};

// The local address of terminal or holder number `n` (from 127.0.0.2 on).
std::string loopback_address(int n) {
  return "127.0." + std::to_string(n / 250) + "." + std::to_string(2 + n % 250);
}

// A client terminal on its own address. It gives up on an answer after
// 10 s, so that a server that starves it cannot stall the benchmark.
std::unique_ptr<httplib::Client> terminal(uint16_t port, int n) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_interface(loopback_address(n));
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);
  client->set_connection_timeout(std::chrono::seconds(10));
  client->set_read_timeout(std::chrono::seconds(10));
  return client;
}

// The administrator's sign-in, and the cashier's the floods sign in as: a
// session is valid only from the address that opened it, and each account
// holds a bounded number, so the floods do not sign in as the terminal's
// administrator.
constexpr const char* kAdminSignIn =
    R"({"cmd":"login","args":{"username":"admin","password":"bench-admin"}})";
constexpr const char* kCashierSignIn =
    R"({"cmd":"login","args":{"username":"bench-cashier","password":"bench-cashier-pw"}})";

// The token of `sign_in` (a login call), signed in from loopback address
// number `address`.
std::string token_from(uint16_t port, int address, const char* sign_in) {
  auto client = terminal(port, address);
  auto r = client->Post("/api/v1/invoke", sign_in, "application/json");
  if (!r || r->status != 200) fail("a sign-in from a terminal's address failed");
  return Json::parse(r->body)["session_token"];
}

// A non-blocking connection to the server from loopback address number
// `address` (the connect goes on in the background); `receive_buffer`
// above 0 shrinks its receive buffer to about that many bytes.
int open_from(int address, uint16_t port, int receive_buffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (receive_buffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  sockaddr_in local{.sin_family = AF_INET};
  ::inet_pton(AF_INET, loopback_address(address).c_str(), &local.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  sockaddr_in server{.sin_family = AF_INET, .sin_port = htons(port)};
  ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server);
  return fd;
}

std::string invoke_request(const std::string& body, const std::string& token = {}) {
  std::string head =
      "POST /api/v1/invoke HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
  return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The head of an invoke whose 20-byte body is still to come: what a
// connection that holds the server sends, or trickles, and never follows.
const std::string kHeadWithoutBody =
    "POST /api/v1/invoke HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
    "Content-Length: 20\r\n\r\n";

// Connections that hold the server as a hostile device would: `slow` send a
// request's head one byte every 3 s, `idle` send nothing. Each one the server
// closes is opened again at once.
class Holders {
 public:
  // Holder n comes from loopback address number `first_address + n / per_address`.
  Holders(uint16_t port, int slow, int idle, int first_address = 100, int per_address = 10)
      : port_(port), first_address_(first_address), per_address_(per_address) {
    for (int i = 0; i < slow + idle; ++i) holders_.push_back({-1, i < slow, 0, {}});
    thread_ = std::thread([this] { run(); });
  }
  ~Holders() {
    stop_ = true;
    thread_.join();
    for (Holder& h : holders_) {
      if (h.fd >= 0) ::close(h.fd);
    }
  }
  int64_t reopened() const { return reopened_; }

 private:
  struct Holder {
    int fd;
    bool slow;
    std::size_t sent;
    Clock::time_point last_byte;
  };

  void open(Holder& h, int n) {
    if (h.fd >= 0) ::close(h.fd);
    h.fd = open_from(first_address_ + n / per_address_, port_);
    h.sent = 0;
    h.last_byte = Clock::now();
  }

  void run() {
    const std::string& head = kHeadWithoutBody;
    for (std::size_t i = 0; i < holders_.size(); ++i) open(holders_[i], static_cast<int>(i));
    while (!stop_) {
      const auto now = Clock::now();
      for (std::size_t i = 0; i < holders_.size(); ++i) {
        Holder& h = holders_[i];
        char byte;
        const ssize_t got = ::recv(h.fd, &byte, 1, MSG_DONTWAIT);
        const bool closed =
            got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN);
        if (closed || got > 0) {
          open(h, static_cast<int>(i));
          ++reopened_;
          continue;
        }
        if (h.slow && now - h.last_byte >= std::chrono::seconds(3)) {
          ::send(h.fd, head.data() + h.sent % head.size(), 1, MSG_NOSIGNAL);
          ++h.sent;
          h.last_byte = now;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  const uint16_t port_;
  const int first_address_;
  const int per_address_;
  std::vector<Holder> holders_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> reopened_{0};
  std::thread thread_;
};

struct CallRun {
  std::vector<double> ms;
  int failed = 0;
  std::string last_failure;
};

// One get_time_slots call of a signed-in terminal, timed into `run`.
void time_slots_call(httplib::Client& client, const httplib::Headers& auth, CallRun& run) {
  const auto started = Clock::now();
  auto r = client.Post("/api/v1/invoke", auth, R"({"cmd":"get_time_slots"})", "application/json");
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  if (r && r->status == 200) {
    run.ms.push_back(ms);
  } else {
    ++run.failed;
    run.last_failure =
        r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error());
  }
}

// One signed-in terminal calling get_time_slots `calls` times, a little
// apart, as a counter's screen does; for 60 s at most.
CallRun terminal_calls(uint16_t port, const std::string& token, int calls) {
  CallRun run;
  auto client = terminal(port, 0);
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  const auto give_up = Clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < calls && Clock::now() < give_up; ++i) {
    time_slots_call(*client, auth, run);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return run;
}

void print_calls(const char* what, const CallRun& run) {
  if (run.ms.empty()) {
    std::printf("  %-34s every call failed: %s\n", what, run.last_failure.c_str());
    return;
  }
  const qs::bench::Timing t = qs::bench::summarize(run.ms);
  std::printf("  %-34s median %7.2f ms  p99 %7.2f ms  max %7.2f ms  failed %d%s%s\n", what,
              t.median_ms, t.p99_ms, t.max_ms, run.failed, run.failed > 0 ? ", last: " : "",
              run.last_failure.c_str());
}

// `terminals` connections, each writing orders back to back for `run_for`:
// eight from each address, each address signed in as the administrator.
void busy_terminals(uint16_t port, int terminals, std::chrono::seconds run_for) {
  std::atomic<bool> stop{false};
  std::vector<int64_t> answered(static_cast<std::size_t>(terminals), 0);
  std::vector<int64_t> failed(static_cast<std::size_t>(terminals), 0);
  std::vector<double> longest(static_cast<std::size_t>(terminals), 0);
  std::vector<std::vector<double>> all(static_cast<std::size_t>(terminals));
  std::vector<std::thread> threads;
  std::vector<httplib::Headers> auths;
  for (int c = 0; c < terminals; c += 8) {
    auths.push_back({{"Authorization", "Bearer " + token_from(port, 1 + c / 8, kAdminSignIn)}});
  }
  for (int c = 0; c < terminals; ++c) {
    threads.emplace_back([&, c] {
      auto client = terminal(port, 1 + c / 8);
      const httplib::Headers& auth = auths[static_cast<std::size_t>(c / 8)];
      auto& mine = all[static_cast<std::size_t>(c)];
      for (int i = 0; !stop; ++i) {
        const std::string body =
            Json{{"cmd", "create_order"}, {"args", {{"input", order_input(100 + c + i)}}}}.dump();
        const auto started = Clock::now();
        auto r = client->Post("/api/v1/invoke", auth, body, "application/json");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (r && r->status == 200) {
          ++answered[static_cast<std::size_t>(c)];
          mine.push_back(ms);
        } else {
          ++failed[static_cast<std::size_t>(c)];
        }
        longest[static_cast<std::size_t>(c)] = std::max(longest[static_cast<std::size_t>(c)], ms);
      }
    });
  }
  std::this_thread::sleep_for(run_for);
  stop = true;
  for (auto& t : threads) t.join();
  std::vector<double> every;
  for (const auto& v : all) every.insert(every.end(), v.begin(), v.end());
  const auto [fewest, most] = std::minmax_element(answered.begin(), answered.end());
  int64_t failures = 0;
  for (int64_t f : failed) failures += f;
  const int starved = static_cast<int>(std::count(answered.begin(), answered.end(), 0));
  std::printf("create_order, %d busy keep-alive terminals for %lld s:\n", terminals,
              static_cast<long long>(run_for.count()));
  std::printf(
      "  answers per terminal: fewest %lld  most %lld  terminals without an answer %d  "
      "failed %lld\n",
      static_cast<long long>(*fewest), static_cast<long long>(*most), starved,
      static_cast<long long>(failures));
  if (!every.empty()) {
    const qs::bench::Timing t = qs::bench::summarize(every);
    std::printf("  every call: median %.2f ms  p99 %.2f ms  max %.2f ms\n", t.median_ms, t.p99_ms,
                t.max_ms);
  }
  std::printf("  slowest terminal's longest wait: %.2f ms\n",
              *std::max_element(longest.begin(), longest.end()));
}

// The median times of `tries` failed sign-ins with an unknown name and
// with a known one, taken in turns so that both meet the same machine.
std::pair<double, double> wrong_sign_in_ms(uint16_t port, int tries) {
  std::vector<double> unknown;
  std::vector<double> known;
  for (int i = 0; i < 2 * tries; ++i) {
    // Each from an address of its own, so the throttle does not step in.
    auto client = terminal(port, 200 + i);
    const std::string username = i % 2 == 0 ? "nobody-here" : "admin";
    const auto started = Clock::now();
    auto r = client->Post(
        "/api/v1/invoke",
        Json{{"cmd", "login"}, {"args", {{"username", username}, {"password", "not it"}}}}.dump(),
        "application/json");
    (i % 2 == 0 ? unknown : known)
        .push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    if (!r || r->status != 500) fail("a wrong sign-in was not refused");
  }
  return {qs::bench::summarize(unknown).median_ms, qs::bench::summarize(known).median_ms};
}

// A field given in kB in one of the system's /proc files, in MB.
double proc_field_mb(const char* file, const char* field) {
  std::ifstream status(file);
  std::string line;
  const std::string wanted = field;
  while (std::getline(status, line)) {
    if (line.rfind(wanted, 0) == 0) return std::stod(line.substr(wanted.size())) / 1024.0;
  }
  return 0;
}

// The process's resident memory, in MB: the server's, since the clients
// here hold only sockets. `field` "VmRSS:" counts the database file's
// memory maps too (once per connection that reads through one), "RssAnon:"
// only what the program allocated.
double resident_mb(const char* field = "VmRSS:") {
  return proc_field_mb("/proc/self/status", field);
}

// What the system's page cache holds that is not yet on the disk, in MB
// (written files' pages waiting and being written back).
double unwritten_mb() {
  return proc_field_mb("/proc/meminfo", "Dirty:") + proc_field_mb("/proc/meminfo", "Writeback:");
}

// The most unwritten_mb() read, every half second, while it lives: the
// answer files' pages the system writes back compete with the shop's
// commits for the disk.
class UnwrittenPeak {
 public:
  UnwrittenPeak()
      : sampler_([this] {
          while (!done_) {
            peak_ = std::max(peak_.load(), unwritten_mb());
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
          }
        }) {}
  ~UnwrittenPeak() {
    done_ = true;
    sampler_.join();
  }
  double mb() const { return peak_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<double> peak_{0};
  std::thread sampler_;
};

// Waits, for at most two minutes, until the system has written back what
// an earlier run's files left in its page cache (below 256 MB), so that a
// quiet run does not pay for the attack before it; the seconds it took.
double wait_for_written_back() {
  const auto started = Clock::now();
  while (unwritten_mb() > 256 && Clock::now() - started < std::chrono::minutes(2)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return std::chrono::duration<double>(Clock::now() - started).count();
}

// Connections that each send their request (one call or several
// pipelined) and never read the answers: `requests[i]` from address
// `addresses[i]`; closed when it goes.
class UnreadAnswers {
 public:
  UnreadAnswers(uint16_t port, const std::vector<int>& addresses,
                const std::vector<std::string>& requests) {
    for (int address : addresses) fds_.push_back(open_from(address, port));
    // Sent once each connection is up.
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      pollfd up{.fd = fds_[i], .events = POLLOUT};
      ::poll(&up, 1, 5000);
      ::send(fds_[i], requests[i].data(), requests[i].size(), MSG_NOSIGNAL);
    }
  }
  ~UnreadAnswers() {
    for (int fd : fds_) ::close(fd);
  }

 private:
  std::vector<int> fds_;
};

// Peak resident memory while `attack` holds its connections for `hold`
// (with `beside` run meanwhile, if given), then how long after the attack's
// connections closed the server still had calls under way, and how many
// calls it dropped unrun because their client had left.
template <class Attack>
void memory_under(const qs::network::LanServerSlot& server, const char* what,
                  std::chrono::seconds hold, Attack make_attack,
                  const std::function<void()>& beside = {}) {
  const auto figures = [&server] {
    return server.figures().value_or(qs::network::LanServerSlot::Figures{});
  };
  const double before = resident_mb();
  const double before_anon = resident_mb("RssAnon:");
  const uint64_t dropped_before = figures().calls_dropped;
  double peak = before;
  double peak_anon = before_anon;
  Clock::time_point left;
  {
    auto attack = make_attack();
    std::thread side;
    if (beside) side = std::thread(beside);
    const auto until = Clock::now() + hold;
    while (Clock::now() < until) {
      peak = std::max(peak, resident_mb());
      peak_anon = std::max(peak_anon, resident_mb("RssAnon:"));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (side.joinable()) side.join();
    left = Clock::now();
  }
  while (figures().calls_in_progress > 0 && Clock::now() - left < std::chrono::minutes(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double quiet_s = std::chrono::duration<double>(Clock::now() - left).count();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::printf(
      "  %-44s resident MB: before %4.0f peak %4.0f after %4.0f;"
      " allocated: before %4.0f peak %4.0f after %4.0f\n",
      what, before, peak, resident_mb(), before_anon, peak_anon, resident_mb("RssAnon:"));
  std::printf(
      "  %-44s no call under way %.1f s after the clients left; dropped unrun: %llu;"
      " large answers in memory at once so far: %zu\n",
      "", quiet_s, static_cast<unsigned long long>(figures().calls_dropped - dropped_before),
      figures().large_answers_peak);
}

// A signed-in terminal on address `address` that opens a connection for
// each of `calls` calls, 50 ms apart.
CallRun connection_per_call(uint16_t port, const std::string& token, int address, int calls) {
  CallRun run;
  const qs::bench::OnClientProcessors apart;
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  for (int i = 0; i < calls; ++i) {
    auto client = terminal(port, address);
    client->set_keep_alive(false);
    time_slots_call(*client, auth, run);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return run;
}

// The system's counts of connections its listening sockets turned away
// (TcpExt ListenOverflows: the accept queue was full; ListenDrops: every
// SYN dropped at a listening socket, those included). A dropped SYN is sent
// again only after a second, which a client sees as a second's wait.
struct ListenDrops {
  int64_t overflows = 0;
  int64_t drops = 0;
};

ListenDrops listen_drops() {
  std::ifstream netstat("/proc/net/netstat");
  std::string names;
  std::string values;
  while (std::getline(netstat, names) && std::getline(netstat, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream n(names);
    std::istringstream v(values);
    std::string name;
    std::string value;
    ListenDrops got;
    while (n >> name && v >> value) {
      if (name == "ListenOverflows") got.overflows = std::stoll(value);
      if (name == "ListenDrops") got.drops = std::stoll(value);
    }
    return got;
  }
  return {};
}

void print_listen_drops(const ListenDrops& before) {
  const ListenDrops after = listen_drops();
  std::printf("  (the system's listen queues meanwhile: %lld overflows, %lld SYNs dropped)\n",
              static_cast<long long>(after.overflows - before.overflows),
              static_cast<long long>(after.drops - before.drops));
}

// Connections that their clients close and open again at once, as fast as
// one thread can: `per_address` from each of `addresses` addresses, too few
// to crowd the server's places.
class Reconnectors {
 public:
  Reconnectors(uint16_t port, int addresses, int per_address, int first_address) {
    for (int a = 0; a < addresses; ++a) {
      for (int c = 0; c < per_address; ++c) addresses_.push_back(first_address + a);
    }
    thread_ = std::thread([this, port] {
      std::vector<int> fds(addresses_.size(), -1);
      while (!stop_) {
        for (std::size_t i = 0; i < fds.size() && !stop_; ++i) {
          if (fds[i] >= 0) ::close(fds[i]);
          fds[i] = open_from(addresses_[i], port);
          ++opened_;
        }
      }
      for (int fd : fds) ::close(fd);
    });
  }
  ~Reconnectors() {
    stop_ = true;
    thread_.join();
  }
  int64_t reopened() const { return opened_; }

 private:
  std::vector<int> addresses_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> opened_{0};
  std::thread thread_;
};

// The terminal's 100 connections-per-call beside `storm`, with how fast the
// storm's connections were opened again and what the system's listen
// queues dropped meanwhile.
template <class Storm>
void calls_beside(uint16_t port, const std::string& token, const char* what, const Storm& storm) {
  const ListenDrops before = listen_drops();
  const int64_t reopened_before = storm.reopened();
  const auto started = Clock::now();
  print_calls(what, connection_per_call(port, token, 0, 100));
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf("  (connections closed and opened again: %.0f a second)\n",
              static_cast<double>(storm.reopened() - reopened_before) / seconds);
  print_listen_drops(before);
}

// Connections that send wrong passwords back to back on keep-alive
// connections (a new one when the server closes one), `per_address` from
// each of `addresses` addresses, counting the answers by status and the
// requests that had been sent whole when their connection closed unanswered.
class SignInFlood {
 public:
  SignInFlood(uint16_t port, int addresses, int per_address, int first_address) : port_(port) {
    for (int a = 0; a < addresses; ++a) {
      for (int c = 0; c < per_address; ++c) links_.push_back({-1, first_address + a, {}, false});
    }
    thread_ = std::thread([this] { run(); });
  }
  ~SignInFlood() {
    stop_ = true;
    thread_.join();
    for (Link& l : links_) {
      if (l.fd >= 0) ::close(l.fd);
    }
  }
  std::string summary() const {
    return std::to_string(answered_) + " answered (" + std::to_string(refused_) +
           " of them 429), " + std::to_string(unanswered_) + " sent whole and closed unanswered";
  }

 private:
  struct Link {
    int fd;
    int address;
    std::string got;
    bool waiting;  // a request went out whole and has no answer yet
  };

  void open(Link& l) {
    if (l.fd >= 0) ::close(l.fd);
    l.fd = open_from(l.address, port_);
    l.got.clear();
    l.waiting = false;
  }
  void send_next(Link& l) {
    static const std::string request = invoke_request(
        R"({"cmd":"login","args":{"username":"admin","password":"not the password"}})");
    l.waiting = ::send(l.fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(request.size());
  }
  void run() {
    for (Link& l : links_) open(l);
    std::vector<pollfd> fds(links_.size());
    while (!stop_) {
      for (std::size_t i = 0; i < links_.size(); ++i) {
        fds[i] = {.fd = links_[i].fd,
                  .events = static_cast<short>(links_[i].waiting ? POLLIN : POLLOUT)};
      }
      if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
      for (std::size_t i = 0; i < links_.size(); ++i) {
        Link& l = links_[i];
        if (fds[i].revents == 0) continue;
        if (!l.waiting) {
          if (fds[i].revents & (POLLERR | POLLHUP)) {
            open(l);
            continue;
          }
          send_next(l);
          continue;
        }
        char buf[4096];
        const ssize_t n = ::recv(l.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) {
          ++unanswered_;
          open(l);
          continue;
        }
        l.got.append(buf, static_cast<std::size_t>(n));
        const auto end = l.got.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        const auto at = l.got.find("Content-Length: ");
        const std::size_t length = at == std::string::npos ? 0 : std::stoul(l.got.substr(at + 16));
        if (l.got.size() < end + 4 + length) continue;
        ++answered_;
        if (l.got.starts_with("HTTP/1.1 429")) ++refused_;
        const bool closing = l.got.find("Connection: close") != std::string::npos;
        l.got.clear();
        l.waiting = false;
        if (closing) open(l);
      }
    }
  }

  const uint16_t port_;
  std::vector<Link> links_;
  std::atomic<bool> stop_{false};
  int64_t answered_ = 0;
  int64_t refused_ = 0;
  int64_t unanswered_ = 0;
  std::thread thread_;
};

// What a busy stranger does with each connection it holds.
enum class Busy {
  kHeadWithoutBody,  // a head that announces a body, then nothing
  kHeadTrickle,      // a head, a byte a second
  kBodyTrickle,      // a head, then its body a byte a second
  kUnreadAnswers,    // pings piled up whose answers are never read
};

const char* busy_name(Busy busy) {
  switch (busy) {
    case Busy::kHeadWithoutBody:
      return "head without body";
    case Busy::kHeadTrickle:
      return "head trickle";
    case Busy::kBodyTrickle:
      return "body trickle";
    case Busy::kUnreadAnswers:
      return "unread answers";
  }
  return "";
}

// `per_address` connections from each of `addresses` addresses (from
// `first_address` on), each doing `busy`; each one the server closes is
// opened again at once.
class BusyStrangers {
 public:
  BusyStrangers(uint16_t port, Busy busy, int addresses, int per_address, int first_address)
      : port_(port), busy_(busy) {
    for (int a = 0; a < addresses; ++a) {
      for (int c = 0; c < per_address; ++c) links_.push_back({-1, first_address + a, 0, {}});
    }
    thread_ = std::thread([this] { run(); });
  }
  ~BusyStrangers() {
    stop_ = true;
    thread_.join();
    for (Link& l : links_) {
      if (l.fd >= 0) ::close(l.fd);
    }
  }
  int64_t reopened() const { return reopened_; }

 private:
  struct Link {
    int fd;
    int address;
    std::size_t sent;  // bytes of the request sent
    Clock::time_point last_byte;
  };

  void open(Link& l) {
    if (l.fd >= 0) ::close(l.fd);
    // Unread answers fill the server's side sooner behind a small window.
    l.fd = open_from(l.address, port_, busy_ == Busy::kUnreadAnswers ? 4096 : 0);
    l.sent = 0;
    l.last_byte = Clock::now();
  }

  // Sends what the link's behaviour sends now.
  void feed(Link& l, Clock::time_point now) {
    const std::string& head = kHeadWithoutBody;
    static const std::string ping = "GET /api/v1/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const bool a_second_passed = now - l.last_byte >= std::chrono::seconds(1);
    switch (busy_) {
      case Busy::kHeadWithoutBody:
        if (l.sent == 0)
          l.sent = std::max<ssize_t>(0, ::send(l.fd, head.data(), head.size(), MSG_NOSIGNAL));
        return;
      case Busy::kHeadTrickle:
        if (!a_second_passed || l.sent >= head.size() - 1) return;
        break;
      case Busy::kBodyTrickle:
        if (l.sent == 0) {
          l.sent = std::max<ssize_t>(0, ::send(l.fd, head.data(), head.size(), MSG_NOSIGNAL));
          return;
        }
        if (!a_second_passed || l.sent >= head.size() + 19) return;
        ::send(l.fd, "{", 1, MSG_NOSIGNAL);
        ++l.sent;
        l.last_byte = now;
        return;
      case Busy::kUnreadAnswers:
        for (int i = 0; i < 64; ++i) {
          if (::send(l.fd, ping.data(), ping.size(), MSG_NOSIGNAL | MSG_DONTWAIT) <= 0) break;
        }
        return;
    }
    ::send(l.fd, head.data() + l.sent, 1, MSG_NOSIGNAL);
    ++l.sent;
    l.last_byte = now;
  }

  void run() {
    for (Link& l : links_) open(l);
    std::vector<pollfd> fds(links_.size());
    while (!stop_) {
      for (std::size_t i = 0; i < links_.size(); ++i) {
        fds[i] = {.fd = links_[i].fd, .events = POLLRDHUP};
      }
      ::poll(fds.data(), fds.size(), 100);
      const auto now = Clock::now();
      for (std::size_t i = 0; i < links_.size() && !stop_; ++i) {
        Link& l = links_[i];
        if (fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
          open(l);
          ++reopened_;
          continue;
        }
        feed(l, now);
      }
    }
  }

  const uint16_t port_;
  const Busy busy_;
  std::vector<Link> links_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> reopened_{0};
  std::thread thread_;
};

// A signed-in terminal on address `address` that keeps one connection and
// calls `calls` times, 50 ms apart.
CallRun kept_alive_calls(uint16_t port, const std::string& token, int address, int calls) {
  CallRun run;
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  auto client = terminal(port, address);
  for (int i = 0; i < calls; ++i) {
    time_slots_call(*client, auth, run);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return run;
}

// `count` pings over HTTP/1.0 asking to keep the connection, as `ab -k`
// sends them: a connection is used again only when its answer says
// "Connection: keep-alive"; otherwise the client reads until the server
// closes it, and opens another. Returns the time of each ping.
std::vector<double> http10_keep_alive_pings(uint16_t port, int count) {
  static const std::string ping =
      "GET /api/v1/ping HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
  std::vector<double> ms;
  int fd = -1;
  for (int i = 0; i < count; ++i) {
    const auto started = Clock::now();
    if (fd < 0) {
      fd = open_from(0, port);
      pollfd up{.fd = fd, .events = POLLOUT};
      ::poll(&up, 1, 5000);
    }
    if (::send(fd, ping.data(), ping.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ping.size())) {
      break;
    }
    // Until the answer is whole and says to keep the connection, or the
    // server closes it (10 s at most).
    std::string got;
    for (;;) {
      const auto end = got.find("\r\n\r\n");
      const auto at = got.find("Content-Length: ");
      if (end != std::string::npos && at != std::string::npos &&
          got.size() >= end + 4 + std::stoul(got.substr(at + 16)) &&
          got.find("Connection: keep-alive") != std::string::npos) {
        break;
      }
      pollfd in{.fd = fd, .events = POLLIN};
      char buf[4096];
      const ssize_t n = ::poll(&in, 1, 10000) > 0 ? ::recv(fd, buf, sizeof buf, 0) : -1;
      if (n <= 0) {
        ::close(fd);
        fd = -1;
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
    if (!got.starts_with("HTTP/1.1 200 ")) break;
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  }
  if (fd >= 0) ::close(fd);
  return ms;
}

// The terminal's sign-in from its own address: the status (or the
// client's error) and how long it took.
std::pair<std::string, double> terminal_sign_in(uint16_t port) {
  auto client = terminal(port, 0);
  const auto started = Clock::now();
  auto r = client->Post("/api/v1/invoke", kAdminSignIn, "application/json");
  return {r ? std::to_string(r->status) : httplib::to_string(r.error()),
          std::chrono::duration<double, std::milli>(Clock::now() - started).count()};
}

// The cashier's token, signed in from loopback address number `address`.
std::string cashier_token(uint16_t port, int address) {
  return token_from(port, address, kCashierSignIn);
}

// A reader taking the whole payment register at `bytes_per_second` beside
// `counters` counters taking theirs at full speed, each signed in from an
// address of its own (from `first_address` on); prints what each got.
void registers_side_by_side(uint16_t port, std::size_t bytes_per_second, int counters,
                            int first_address) {
  struct Got {
    std::size_t bytes = 0;
    bool whole = false;
    double seconds = 0;
  };
  std::vector<Got> got(static_cast<std::size_t>(counters) + 1);
  std::vector<std::thread> readers;
  for (int r = 0; r <= counters; ++r) {
    const int address = first_address + r;
    const std::string token = cashier_token(port, address);
    readers.emplace_back([&, r, address, token] {
      const int fd = open_from(address, port, r == 0 ? 64 * 1024 : 0);
      pollfd up{.fd = fd, .events = POLLOUT};
      ::poll(&up, 1, 5000);
      const int blocking = ::fcntl(fd, F_GETFL) & ~O_NONBLOCK;
      ::fcntl(fd, F_SETFL, blocking);
      std::string request = invoke_request(R"({"cmd":"list_payments","args":{}})", token);
      request.insert(request.find("\r\n\r\n"), "\r\nConnection: close");
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      const auto started = Clock::now();
      std::string tail;
      std::size_t all = 0;
      char buf[64 * 1024];
      for (;;) {
        std::size_t want = sizeof buf;
        if (r == 0) {
          const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
          const auto allowed = static_cast<std::size_t>(elapsed * bytes_per_second);
          if (allowed <= all) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
          }
          want = std::min(want, allowed - all);
        }
        const ssize_t n = ::recv(fd, buf, want, 0);
        if (n <= 0) break;
        all += static_cast<std::size_t>(n);
        tail.append(buf, static_cast<std::size_t>(n));
        if (tail.size() > 64) tail.erase(0, tail.size() - 64);
      }
      ::close(fd);
      got[static_cast<std::size_t>(r)] = {
          all, tail.ends_with("\r\n0\r\n\r\n"),
          std::chrono::duration<double>(Clock::now() - started).count()};
    });
  }
  for (auto& t : readers) t.join();
  int whole = 0;
  for (std::size_t i = 1; i < got.size(); ++i) whole += got[i].whole ? 1 : 0;
  double longest = 0;
  for (std::size_t i = 1; i < got.size(); ++i) longest = std::max(longest, got[i].seconds);
  std::printf(
      "  a reader at %.1f MB/s: %s, %.1f MB in %.1f s; beside it %d counters: %d answered whole "
      "(%.1f MB each), the longest in %.1f s\n",
      static_cast<double>(bytes_per_second) / 1e6, got[0].whole ? "whole" : "CUT OFF",
      static_cast<double>(got[0].bytes) / 1e6, got[0].seconds, counters, whole,
      static_cast<double>(got[1].bytes) / 1e6, longest);
}

// One cashier account's read flood: signed in from each of `addresses`
// addresses (from `first_address` on), each with `per_address` keep-alive
// connections calling get_dashboard_kpis back to back, until destroyed.
class CashierFlood {
 public:
  CashierFlood(uint16_t port, int first_address, int addresses, int per_address) {
    for (int a = 0; a < addresses; ++a) {
      const int address = first_address + a;
      const httplib::Headers auth = {{"Authorization", "Bearer " + cashier_token(port, address)}};
      for (int c = 0; c < per_address; ++c) {
        threads_.emplace_back([this, port, auth, address] {
          const qs::bench::OnClientProcessors apart;
          auto client = terminal(port, address);
          while (!stop_) {
            auto r = client->Post("/api/v1/invoke", auth,
                                  R"({"cmd":"get_dashboard_kpis","args":{}})", "application/json");
            ++(r && r->status == 200 ? answered_ : refused_);
          }
        });
      }
    }
  }
  ~CashierFlood() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  CashierFlood(const CashierFlood&) = delete;
  CashierFlood& operator=(const CashierFlood&) = delete;

  std::string summary() const {
    return std::to_string(answered_.load()) + " calls answered, " +
           std::to_string(refused_.load()) + " refused or cut off";
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> answered_{0};
  std::atomic<int64_t> refused_{0};
  std::vector<std::thread> threads_;
};

// A counter's orders: the share answered within 5 s, and their times.
void print_counter_orders(const char* what, const OrderRun& run) {
  const auto within = std::ranges::count_if(run.ms, [](double ms) { return ms <= 5000; });
  const int all = static_cast<int>(run.ms.size()) + run.refused;
  const qs::bench::Timing t =
      qs::bench::summarize(run.ms.empty() ? std::vector<double>{0} : run.ms);
  std::printf(
      "  its create_order %-30s %d orders: %.1f%% answered within 5 s, median %.2f ms  p99 %.2f ms "
      " "
      "refused %d\n",
      what, all, all > 0 ? 100.0 * static_cast<double>(within) / all : 0.0, t.median_ms, t.p99_ms,
      run.refused);
}

// The counters that write beside a slow reader: each signed in as the
// administrator from an address of its own, writing a create_order and a
// record_payment for it every half second until destroyed.
class PacedWriters {
 public:
  PacedWriters(uint16_t port, int first_address, int writers) {
    for (int w = 0; w < writers; ++w) {
      const httplib::Headers auth = {
          {"Authorization", "Bearer " + token_from(port, first_address + w, kAdminSignIn)}};
      threads_.emplace_back([this, port, auth, address = first_address + w] {
        auto client = terminal(port, address);
        for (int64_t i = 0; !stop_; ++i) {
          const auto next = Clock::now() + std::chrono::milliseconds(500);
          const std::string order =
              Json{{"cmd", "create_order"}, {"args", {{"input", order_input(100 + i % 500)}}}}
                  .dump();
          const auto started = Clock::now();
          auto r = client->Post("/api/v1/invoke", auth, order, "application/json");
          const double ms =
              std::chrono::duration<double, std::milli>(Clock::now() - started).count();
          if (!r || r->status != 200) {
            ++refused_;
          } else {
            {
              const std::lock_guard<std::mutex> lock(mu_);
              order_ms_.push_back(ms);
            }
            const int64_t id = Json::parse(r->body).value("order_id", int64_t{0});
            const std::string payment = Json{
                {"cmd", "record_payment"},
                {"args",
                 {{"input",
                   {{"order_id", id},
                    {"amount_cents", 50},
                    {"payment_method", "CASH"},
                    {"recorded_by", 1}}}}}}.dump();
            auto p = client->Post("/api/v1/invoke", auth, payment, "application/json");
            ++(p && p->status == 200 ? written_ : refused_);
          }
          std::this_thread::sleep_until(next);
        }
      });
    }
  }
  ~PacedWriters() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  PacedWriters(const PacedWriters&) = delete;
  PacedWriters& operator=(const PacedWriters&) = delete;

  // The orders and payments written since the last call, their refusals,
  // and the median create_order of those orders; starts the next count.
  std::string take_summary() {
    std::vector<double> ms;
    {
      const std::lock_guard<std::mutex> lock(mu_);
      ms.swap(order_ms_);
    }
    const qs::bench::Timing t = qs::bench::summarize(ms.empty() ? std::vector<double>{0} : ms);
    char line[160];
    std::snprintf(line, sizeof line,
                  "%zu orders and %lld payments written, %lld refused, create_order median %.1f "
                  "ms p99 %.1f ms",
                  ms.size(), static_cast<long long>(written_.exchange(0)),
                  static_cast<long long>(refused_.exchange(0)), t.median_ms, t.p99_ms);
    return line;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> written_{0};
  std::atomic<int64_t> refused_{0};
  std::mutex mu_;
  std::vector<double> order_ms_;
  std::vector<std::thread> threads_;
};

// A tablet taking the whole payment register at `bytes_per_second` for
// `minutes` beside four paced writers, after a minute of the writers alone:
// the shop's log (`shop`-wal) each minute and at most, what the writers
// wrote, and the log once the reader has gone.
void slow_reader_beside_writers(const std::string& shop, uint16_t port,
                                std::size_t bytes_per_second, int minutes) {
  const std::string log = shop + "-wal";
  const auto log_mib = [&] {
    std::error_code error;
    const auto size = std::filesystem::file_size(log, error);
    return error ? 0.0 : static_cast<double>(size) / (1 << 20);
  };
  // Samples the log every second for `span`; returns its largest size.
  const auto watch = [&](std::chrono::seconds span) {
    double most = 0;
    for (const auto end = Clock::now() + span; Clock::now() < end;) {
      most = std::max(most, log_mib());
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return most;
  };
  PacedWriters writers(port, 2100, 4);
  std::printf(
      "a reader at %.0f KB/s beside 4 writers (create_order + record_payment every 0.5 s "
      "each):\n",
      static_cast<double>(bytes_per_second) / 1000);
  // The minute is watched before its writes are counted.
  const double alone = watch(std::chrono::seconds(60));
  std::printf("  the writers alone, 1 min: log at most %.1f MiB; %s\n", alone,
              writers.take_summary().c_str());
  std::atomic<bool> stop_reading{false};
  std::atomic<std::size_t> taken{0};
  std::thread reader([&] {
    const std::string token = cashier_token(port, 2110);
    const int fd = open_from(2110, port, 64 * 1024);
    pollfd up{.fd = fd, .events = POLLOUT};
    ::poll(&up, 1, 5000);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string request = invoke_request(R"({"cmd":"list_payments","args":{}})", token);
    request.insert(request.find("\r\n\r\n"), "\r\nConnection: close");
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const auto started = Clock::now();
    char buf[16 * 1024];
    while (!stop_reading) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
      const auto allowed = static_cast<std::size_t>(elapsed * bytes_per_second);
      if (allowed <= taken) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, allowed - taken), 0);
      if (n <= 0) break;
      taken += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  double most = 0;
  for (int minute = 1; minute <= minutes; ++minute) {
    const double in_minute = watch(std::chrono::seconds(60));
    most = std::max(most, in_minute);
    std::printf(
        "  minute %2d with the reader: log now %.1f MiB, at most %.1f MiB; reader took "
        "%.1f MB; %s\n",
        minute, log_mib(), in_minute, static_cast<double>(taken) / 1e6,
        writers.take_summary().c_str());
  }
  stop_reading = true;
  reader.join();
  std::printf("  over %d min beside the reader the log was at most %.1f MiB\n", minutes, most);
  watch(std::chrono::seconds(30));
  std::printf("  30 s after the reader left: log %.1f MiB; %s\n", log_mib(),
              writers.take_summary().c_str());
}

// A user of the shop's, made once (a copy used before has it already).
void make_user(const std::string& shop, const std::string& username, const char* role) {
  qs::commands::CallContext context(shop);
  qs::commands::serve_call(context, qs::commands::Door::kPage,
                           Json{{"cmd", "create_user"},
                                {"args",
                                 {{"name", username},
                                  {"username", username},
                                  {"passwordCleartext", username + "-pw"},
                                  {"role", role}}}}
                               .dump());
}

std::string sign_in_as(const std::string& username) {
  return Json{{"cmd", "login"}, {"args", {{"username", username}, {"password", username + "-pw"}}}}
      .dump();
}

// Hostile accounts' whole payment registers: each account signs in from two
// addresses, and from each keeps `per_address` connections that ask for the
// register and take `bytes` of it every `every` (a tablet trickling it);
// a list cut off or refused is asked again, a refused one after its
// Retry-After. Until destroyed.
class TrickledLists {
 public:
  TrickledLists(uint16_t port, const std::vector<std::string>& accounts, int first_address,
                int per_address, std::size_t bytes, std::chrono::milliseconds every) {
    int address = first_address;
    for (const std::string& account : accounts) {
      for (int a = 0; a < 2; ++a, ++address) {
        const std::string request =
            invoke_request(R"({"cmd":"list_payments","args":{}})",
                           token_from(port, address, sign_in_as(account).c_str()));
        for (int c = 0; c < per_address; ++c) {
          threads_.emplace_back([=, this] {
            const qs::bench::OnClientProcessors apart;
            trickle(port, address, request, bytes, every);
          });
        }
      }
    }
  }
  ~TrickledLists() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  TrickledLists(const TrickledLists&) = delete;
  TrickledLists& operator=(const TrickledLists&) = delete;

  std::string summary() const {
    return std::to_string(begun_.load()) + " lists begun, " + std::to_string(cut_.load()) +
           " cut off, " + std::to_string(refused_.load()) + " refused";
  }

 private:
  void trickle(uint16_t port, int address, const std::string& request, std::size_t bytes,
               std::chrono::milliseconds every) {
    std::vector<char> buf(bytes);
    while (!stop_) {
      const int fd = open_from(address, port, 16 * 1024);
      pollfd up{.fd = fd, .events = POLLOUT};
      ::poll(&up, 1, 5000);
      bool asked = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(request.size());
      bool head = false;
      while (asked && !stop_) {
        pollfd in{.fd = fd, .events = POLLIN};
        ::poll(&in, 1, 1000);
        const ssize_t got = ::recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
          ++cut_;
          break;
        }
        if (got > 0 && !head) {
          head = true;
          if (std::string_view(buf.data(), static_cast<std::size_t>(got))
                  .starts_with("HTTP/1.1 503")) {
            ++refused_;
            for (int i = 0; i < 20 && !stop_; ++i) std::this_thread::sleep_for(every / 20);
            break;
          }
          ++begun_;
        }
        for (int i = 0; i < 20 && !stop_; ++i) std::this_thread::sleep_for(every / 20);
      }
      ::close(fd);
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<int64_t> begun_{0};
  std::atomic<int64_t> cut_{0};
  std::atomic<int64_t> refused_{0};
  std::vector<std::thread> threads_;
};

// What the shop's counters got: the times of their lists and orders.
struct CountersRun {
  std::vector<double> list_ms;
  std::vector<double> order_ms;
  int asked = 0;
  int failed = 0;
  std::string last_failure;
};

// `tokens.size()` counters, each signed in with an account of its own from
// loopback address `first_address` + its index, for `run_for`: each asks in
// turn a month of the payment register, an order's tasks and a month of the
// expenses, then writes an order, a quarter of a second apart.
CountersRun shop_counters(uint16_t port, const std::vector<std::string>& tokens, int first_address,
                          std::chrono::seconds run_for) {
  static const char* const kLists[] = {
      R"({"cmd":"list_payments","args":{"start_date":"2025-12-01","end_date":"2025-12-31"}})",
      R"({"cmd":"list_all_pickup_delivery","args":{"order_id":5}})",
      R"({"cmd":"list_expenses","args":{"start_date":"2025-12-01","end_date":"2025-12-31"}})",
  };
  std::mutex mu;
  CountersRun run;
  const auto until = Clock::now() + run_for;
  std::vector<std::thread> counters;
  for (std::size_t n = 0; n < tokens.size(); ++n) {
    counters.emplace_back([&, n] {
      const qs::bench::OnClientProcessors apart;
      auto client = terminal(port, first_address + static_cast<int>(n));
      client->set_read_timeout(std::chrono::seconds(60));
      const httplib::Headers auth = {{"Authorization", "Bearer " + tokens[n]}};
      const auto timed = [&](const std::string& body, std::vector<double> CountersRun::*into) {
        const auto started = Clock::now();
        auto r = client->Post("/api/v1/invoke", auth, body, "application/json");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        const std::lock_guard<std::mutex> lock(mu);
        ++run.asked;
        if (r && r->status == 200) {
          (run.*into).push_back(ms);
        } else {
          ++run.failed;
          run.last_failure = r ? std::to_string(r->status) + " " + r->body.substr(0, 120)
                               : httplib::to_string(r.error());
        }
      };
      for (int i = 0; Clock::now() < until; ++i) {
        timed(kLists[i % 3], &CountersRun::list_ms);
        timed(Json{{"cmd", "create_order"}, {"args", {{"input", order_input(100 + i)}}}}.dump(),
              &CountersRun::order_ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    });
  }
  for (auto& t : counters) t.join();
  return run;
}

// The counters' figures beside an attack, against the quiet ones.
void print_counters(const char* what, const CountersRun& run, const CountersRun& quiet) {
  const auto p99 = [](const std::vector<double>& ms) {
    return ms.empty() ? 0.0 : qs::bench::summarize(ms).p99_ms;
  };
  const double lists = p99(run.list_ms);
  const double orders = p99(run.order_ms);
  std::printf(
      "  %-44s %d calls, %.1f%% answered; lists p99 %7.1f ms (%.2f x quiet), create_order p99 "
      "%7.1f ms (%.2f x quiet)%s%s\n",
      what, run.asked, run.asked > 0 ? 100.0 * (run.asked - run.failed) / run.asked : 0.0, lists,
      lists / std::max(p99(quiet.list_ms), 1e-3), orders,
      orders / std::max(p99(quiet.order_ms), 1e-3), run.failed > 0 ? ", last failure: " : "",
      run.last_failure.c_str());
}

// Waits until the LAN's answer files hold `share` of their budget, for
// `at_most`; the seconds it took, or -1.
double answer_files_fill(double share, std::chrono::seconds at_most) {
  const auto started = Clock::now();
  const qs::commands::SpoolBudget& budget = qs::commands::answer_spool_budget();
  while (Clock::now() - started < at_most) {
    if (static_cast<double>(budget.used()) >= share * static_cast<double>(budget.limit())) {
      return std::chrono::duration<double>(Clock::now() - started).count();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return -1;
}

// The fair shares of the server: the shop's 20 counters, each with an
// account of its own, quiet and then beside four accounts' 16 trickled
// registers each, one and two accounts' registers filling the answer files'
// budget, and one account's 32 x 32 reading connections (with a counter
// opening a connection per call). `only` is "fair-shares" for all of them,
// or "fair-flood" or "fair-files" for those attacks alone.
void fair_shares(const std::string& shop, uint16_t port, const std::string& token,
                 const std::string& only) {
  const auto runs = [&](const char* part) { return only == "fair-shares" || only == part; };
  constexpr int kCounters = 20;
  constexpr int kCountersFrom = 2000;
  constexpr auto kMeasure = std::chrono::seconds(30);
  std::vector<std::string> hostile;
  for (int i = 1; i <= 4; ++i) {
    hostile.push_back("bench-hostile" + std::to_string(i));
    make_user(shop, hostile.back(), "CASHIER");
  }
  std::vector<std::string> tokens;
  for (int n = 0; n < kCounters; ++n) {
    const std::string name = "bench-counter" + std::to_string(n);
    make_user(shop, name, "CASHIER");
    tokens.push_back(token_from(port, kCountersFrom + n, sign_in_as(name).c_str()));
  }
  std::printf(
      "the shop's %d counters (a month's register, an order's tasks, a month's expenses, "
      "create_order; %lld s each run, each attack against a quiet run just before it, so that "
      "both meet the same machine):\n",
      kCounters, static_cast<long long>(kMeasure.count()));
  const auto quiet_now = [&] {
    std::printf("    (%.0f s for the page cache's writes to reach the disk first)\n",
                wait_for_written_back());
    CountersRun quiet = shop_counters(port, tokens, kCountersFrom, kMeasure);
    print_counters("quiet", quiet, quiet);
    return quiet;
  };
  CountersRun quiet;
  if (only == "fair-shares") {
    quiet = quiet_now();
    TrickledLists lists(port, hostile, 2100, 8, 8 * 1024, std::chrono::seconds(2));
    std::this_thread::sleep_for(std::chrono::seconds(10));
    print_counters("beside 4 accounts x 16 trickled registers",
                   shop_counters(port, tokens, kCountersFrom, kMeasure), quiet);
    std::printf("    the accounts: %s\n", lists.summary().c_str());
  }
  for (const int accounts : {1, 2}) {
    if (!runs("fair-files")) break;
    quiet = quiet_now();
    const std::vector<std::string> filling(hostile.begin(), hostile.begin() + accounts);
    // Read 16 KiB a second: their files grow as fast as the rows are read.
    TrickledLists lists(port, filling, 2200, 8, 16 * 1024, std::chrono::seconds(1));
    const double filled = answer_files_fill(0.9, std::chrono::seconds(240));
    std::printf("    the answer files %s in %.0f s\n",
                filled < 0 ? "never held 90 % of their budget" : "held 90 % of their budget",
                filled);
    const std::string what = "beside " + std::to_string(accounts) + " account(s) filling the files";
    const UnwrittenPeak unwritten;
    print_counters(what.c_str(), shop_counters(port, tokens, kCountersFrom, kMeasure), quiet);
    std::printf("    the accounts: %s; the page cache held up to %.0f MB not yet on the disk\n",
                lists.summary().c_str(), unwritten.mb());
  }
  if (runs("fair-flood")) {
    print_calls("a connection per call, alone", connection_per_call(port, token, 0, 100));
    // Its own figures beside the quiet counters, whose writes its calls
    // wait behind as they do beside the flood.
    std::thread quiet_counters(
        [&] { quiet = shop_counters(port, tokens, kCountersFrom, kMeasure); });
    print_calls("a connection per call, beside the quiet counters",
                connection_per_call(port, token, 0, 100));
    quiet_counters.join();
    print_counters("quiet", quiet, quiet);
    CashierFlood flood(port, 1200, 32, 32);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    CountersRun beside;
    std::thread counters([&] { beside = shop_counters(port, tokens, kCountersFrom, kMeasure); });
    const ListenDrops before = listen_drops();
    print_calls("a connection per call, beside the flood",
                connection_per_call(port, token, 0, 100));
    print_listen_drops(before);
    counters.join();
    print_counters("beside one account's 32 x 32 reading connections", beside, quiet);
    std::printf("    the flood: %s\n", flood.summary().c_str());
  }
}

// Attacks on a server over a seeded shop (a copy: sessions and the
// administrator's password are written to it).
void attack_shop(const std::string& shop, const std::string& only, int minutes,
                 qs::network::LanServerOptions options) {
  const auto runs = [&](const char* attack) { return only.empty() || only == attack; };
  {
    // Brought to this build's schema, as the program's start does.
    auto conn = qs::db::Connection::open(shop);
    if (!conn.ok() || !qs::db::init_database(*conn).ok()) fail("cannot open the shop");
  }
  {
    qs::commands::CallContext context(shop);
    const auto set = qs::commands::serve_call(
        context, qs::commands::Door::kPage,
        R"({"cmd":"change_user_password","args":{"id":1,"newPasswordCleartext":"bench-admin"}})");
    if (set.kind != qs::commands::CallAnswer::Kind::kOk)
      fail("cannot set the password: " + set.body);
    // Made once; a copy used before has it already.
    qs::commands::serve_call(
        context, qs::commands::Door::kPage,
        R"({"cmd":"create_user","args":{"name":"Bench Cashier","username":"bench-cashier",)"
        R"("passwordCleartext":"bench-cashier-pw","role":"CASHIER"}})");
  }
  options.address = "127.0.0.1";
  options.port = 0;
  options.api.db_path = shop;
  // The fair shares measure how the server shares itself out between its
  // callers; their clients are other machines.
  if (only == "fair-shares" || only == "fair-flood" || only == "fair-files") {
    qs::bench::split_processors();
  }
  // As the program does: checkpoints off the writers' path.
  const qs::db::WalCheckpointer checkpoints(shop);
  // A slot, as the program has: it can stop and start the server.
  qs::network::LanServerSlot server(options);
  if (const auto started = server.start(0); !started.ok()) fail(started.error().text);
  const uint16_t port = *server.port();
  // The terminal signs in from its own address, 127.0.0.2.
  const std::string token = token_from(port, 0, kAdminSignIn);

  if (runs("memory")) {
    std::printf("memory while connections never read their answers (shop %s):\n", shop.c_str());
    // `count` connections sending `body` `times` times, pipelined: eight
    // from each address, each address signed in as the cashier (a session
    // is valid only from its own address and holds eight connections).
    const auto unread = [&](const char* body, int count, int times = 1) {
      return [&, body, count, times] {
        std::vector<int> addresses;
        std::vector<std::string> requests;
        std::vector<std::string> tokens;
        for (int i = 0; i < count; ++i) {
          const int address = 1000 + i / 8;
          if (i % 8 == 0) tokens.push_back(cashier_token(port, address));
          addresses.push_back(address);
          std::string request;
          for (int t = 0; t < times; ++t) request += invoke_request(body, tokens.back());
          requests.push_back(std::move(request));
        }
        return std::make_unique<UnreadAnswers>(port, addresses, requests);
      };
    };
    const qs::network::LanServerSlot& s = server;
    memory_under(s, "32 x list_orders limit 200000", std::chrono::seconds(15),
                 unread(R"({"cmd":"list_orders","args":{"limit":200000,"offset":0}})", 32));
    memory_under(s, "200 x list_orders limit 1000", std::chrono::seconds(15),
                 unread(R"({"cmd":"list_orders","args":{"limit":1000,"offset":0}})", 200));
    memory_under(s, "32 x get_report_orders (the whole register)", std::chrono::seconds(30),
                 unread(R"({"cmd":"get_report_orders","args":{}})", 32));
    memory_under(s, "32 x get_report_sales (the whole register)", std::chrono::seconds(30),
                 unread(R"({"cmd":"get_report_sales","args":{}})", 32));
    memory_under(s, "32 x list_all_pickup_delivery (every task)", std::chrono::seconds(30),
                 unread(R"({"cmd":"list_all_pickup_delivery","args":{}})", 32));
    memory_under(s, "32 x list_payments (the whole register)", std::chrono::seconds(30),
                 unread(R"({"cmd":"list_payments","args":{}})", 32));
    // Three calls pipelined on each connection, and a counter writing
    // orders meanwhile.
    memory_under(s, "32 x 3 list_payments pipelined", std::chrono::seconds(30),
                 unread(R"({"cmd":"list_payments","args":{}})", 32, 3), [&] {
                   const OrderRun run = order_latencies(port, token, 1, loopback_address(0));
                   const qs::bench::Timing t = qs::bench::summarize(run.ms);
                   std::printf(
                       "  a counter's create_order meanwhile, %d orders: median %.2f ms  p99 %.2f "
                       "ms  refused %d\n",
                       kOrdersEach, t.median_ms, t.p99_ms, run.refused);
                 });
  }

  if (only == "slow-reader") {
    slow_reader_beside_writers(shop, port, 20 * 1000, minutes);
    return;
  }
  if (only == "fair-shares" || only == "fair-flood" || only == "fair-files") {
    fair_shares(shop, port, token, only);
    return;
  }
  if (runs("registers")) {
    std::printf("whole payment registers side by side:\n");
    registers_side_by_side(port, 1000 * 1000, 8, 1100);
  }

  std::printf("a signed-in terminal, a connection per call, 100 calls:\n");
  print_calls("alone", connection_per_call(port, token, 0, 100));
  if (runs("cashier-flood")) {
    // One account from 32 addresses x 32 connections: every place of the
    // server.
    print_counter_orders("alone", order_latencies(port, token, 1, loopback_address(0)));
    CashierFlood flood(port, 1200, 32, 32);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    print_calls("beside one cashier's 32 x 32 reading connections",
                connection_per_call(port, token, 0, 100));
    print_counter_orders("beside the flood", order_latencies(port, token, 1, loopback_address(0)));
    std::printf("  the flood: %s\n", flood.summary().c_str());
  }
  if (runs("full-house")) {
    Holders full_house(port, 0, 199 * 32, 1300, 32);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    calls_beside(port, token, "beside 199 x 32 reopening idle", full_house);
  }
  if (runs("full-house")) {
    Reconnectors storm(port, 199, 2, 1300);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    calls_beside(port, token, "beside 199 x 2 reconnecting", storm);
  }
  if (runs("sign-ins")) {
    SignInFlood flood(port, 199, 4, 1600);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    print_calls("beside 199 x 4 wrong sign-ins", connection_per_call(port, token, 0, 100));
    const auto [status, ms] = terminal_sign_in(port);
    std::printf("  the terminal's own sign-in during it: %s in %.1f ms\n", status.c_str(), ms);
    std::printf("  the flood: %s\n", flood.summary().c_str());
  }
  if (runs("sign-ins")) {
    SignInFlood flood(port, 199, 1, 2000);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    std::printf("  199 x 1 wrong sign-ins for 10 s: %s\n", flood.summary().c_str());
  }
  if (runs("busy-strangers")) {
    for (const Busy busy :
         {Busy::kHeadWithoutBody, Busy::kHeadTrickle, Busy::kBodyTrickle, Busy::kUnreadAnswers}) {
      BusyStrangers strangers(port, busy, 32, 32, 1300);
      std::this_thread::sleep_for(std::chrono::seconds(3));
      const std::string what = std::string("beside 32 x 32 ") + busy_name(busy);
      calls_beside(port, token, what.c_str(), strangers);
      print_calls("  and kept alive, 20 calls", kept_alive_calls(port, token, 0, 20));
    }
    // A device on the terminal's own machine or behind its router.
    Holders same_address(port, 0, 32, 0, 32);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    calls_beside(port, token, "beside 32 idle from its own address", same_address);
  }
  if (runs("keep-alive")) {
    const std::vector<double> ms = http10_keep_alive_pings(port, 20);
    if (ms.empty()) fail("no ping over HTTP/1.0 was answered");
    const qs::bench::Timing t = qs::bench::summarize(ms);
    std::printf("20 pings over HTTP/1.0 keep-alive: %zu answered, median %.2f ms  max %.2f ms\n",
                ms.size(), t.median_ms, t.max_ms);
  }
  if (runs("sign-ins")) {
    // Stopped and started again: the terminal's session ends, and it signs
    // in again beside the flood.
    if (const auto started = server.start(port); !started.ok()) fail(started.error().text);
    SignInFlood flood(port, 199, 4, 1600);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int signed_in = 0;
    std::vector<double> times;
    std::string last;
    for (int i = 0; i < 100; ++i) {
      const auto [status, ms] = terminal_sign_in(port);
      signed_in += status == "200" ? 1 : 0;
      if (status != "200") last = status;
      times.push_back(ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const qs::bench::Timing t = qs::bench::summarize(times);
    std::printf(
        "after a restart, beside 199 x 4 wrong sign-ins: the terminal signed in %d of 100 "
        "(median %.1f ms, p99 %.1f ms, max %.1f ms)%s%s\n",
        signed_in, t.median_ms, t.p99_ms, t.max_ms,
        last.empty() ? "" : ", last refusal: ", last.c_str());
    std::printf("  the flood: %s\n", flood.summary().c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The clients here write without MSG_NOSIGNAL (cpp-httplib 0.11), so one
  // writing on a keep-alive connection the server has just closed, as it
  // closes a session's connections beyond its share, would end the whole
  // run; such a write fails with EPIPE instead, and the call counts as
  // refused.
  std::signal(SIGPIPE, SIG_IGN);
  // Both ends of every connection live in this process.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 16384) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 16384);
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string shop = args.size() >= 2 && args[0] == "--shop" ? args[1] : "";
  std::string only;
  int minutes = 10;
  qs::network::LanServerOptions options;
  bool usage_ok = args.empty() || (!shop.empty() && args.size() % 2 == 0);
  for (std::size_t i = 2; usage_ok && i + 1 < args.size(); i += 2) {
    if (args[i] == "--only") {
      only = args[i + 1];
      usage_ok = only == "memory" || only == "registers" || only == "full-house" ||
                 only == "cashier-flood" || only == "sign-ins" || only == "busy-strangers" ||
                 only == "keep-alive" || only == "slow-reader" || only == "fair-shares" ||
                 only == "fair-flood" || only == "fair-files";
    } else if (args[i] == "--minutes") {
      minutes = std::atoi(args[i + 1].c_str());
      usage_ok = minutes > 0;
    } else if (args[i] == "--answer-budget-mib") {
      const int mib = std::atoi(args[i + 1].c_str());
      usage_ok = mib > 0;
      options.answer_budget = static_cast<std::size_t>(mib) << 20;
    } else {
      usage_ok = false;
    }
  }
  if (!usage_ok) {
    fail(
        "usage: lan_bench [--shop <a copy of a seeded shop's laundry.db> "
        "[--only memory|registers|full-house|cashier-flood|sign-ins|busy-strangers|keep-alive|"
        "slow-reader|fair-shares|fair-flood|fair-files [--minutes M]] [--answer-budget-mib N]]");
  }
  if (!shop.empty()) {
    attack_shop(shop, only, minutes, options);
    return 0;
  }
  qs::bench::ScratchDir dir;
  if (!dir.ok()) fail("no scratch folder");
  qs::InstallValues values;
  values.admin_initial_password = "bench-admin";
  qs::ScopedInstallValues install(values);
  const std::string db_path = dir.file("laundry.db");
  {
    auto conn = qs::db::Connection::open(db_path);
    if (!conn.ok() || !qs::db::init_database(*conn).ok()) fail("cannot make the database");
  }

  options.address = "127.0.0.1";
  options.port = 0;
  options.api.db_path = db_path;
  // As the program does: checkpoints off the writers' path.
  const qs::db::WalCheckpointer checkpoints(db_path);
  auto server = qs::network::LanServer::start(options);
  if (!server.ok()) fail(server.error().text);
  const uint16_t port = (*server)->port();
  const std::string token = sign_in(port, "admin", "bench-admin");

  // The bare server: the same route and answer, no door, no session.
  httplib::Server bare;
  bare.new_task_queue = [] { return new httplib::ThreadPool(32); };
  bare.set_keep_alive_max_count(100000);
  bare.set_tcp_nodelay(true);
  bare.Post("/api/v1/invoke", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("\"" QS_APP_VERSION "\"", "application/json");
  });
  const int bare_port = bare.bind_to_any_port("127.0.0.1");
  std::thread bare_thread([&] { bare.listen_after_bind(); });
  while (!bare.is_running()) std::this_thread::yield();

  const std::string light = R"({"cmd":"get_app_version"})";
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  const Throughput theirs =
      requests_per_second(static_cast<uint16_t>(bare_port), {}, light, Refusal::kCounted);
  bare.stop();
  bare_thread.join();
  // Rounds alternate the two servers, so that both meet the same machine.
  std::printf("invoke get_app_version, %d keep-alive connections, rounds of 2 s alternated\n",
              kConnections);
  std::vector<double> ratios;
  double ours = 0;
  {
    BareBeast bare_beast;
    for (int round = 0; round < 3; ++round) {
      const double mine =
          requests_per_second(port, auth, light, Refusal::kFails, std::chrono::seconds(2))
              .per_second;
      const Throughput beast = requests_per_second(bare_beast.port(), {}, light, Refusal::kCounted,
                                                   std::chrono::seconds(2));
      std::printf(
          "  round %d: LAN server %8.0f  bare Boost.Beast %8.0f requests/s (%lld dropped)  "
          "ratio %.2f\n",
          round + 1, mine, beast.per_second, static_cast<long long>(beast.dropped),
          mine / beast.per_second);
      ratios.push_back(mine / beast.per_second);
      ours = std::max(ours, mine);
    }
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("  median ratio to bare Boost.Beast %.2f\n", ratios[ratios.size() / 2]);
  std::printf(
      "  bare cpp-httplib  %10.0f requests/s (%lld dropped)  (best round of ours / it: %.2f)\n",
      theirs.per_second, static_cast<long long>(theirs.dropped), ours / theirs.per_second);

  for (int terminals : {1, kTerminals}) {
    const OrderRun run = order_latencies(port, token, terminals);
    if (run.ms.empty()) fail("every create_order was refused: " + run.last_refusal);
    const qs::bench::Timing t = qs::bench::summarize(run.ms);
    std::printf(
        "create_order, %d terminal(s) x %d orders: median %.2f ms  p99 %.2f ms  max %.2f ms  "
        "refused %d%s%s\n",
        terminals, kOrdersEach, t.median_ms, t.p99_ms, t.max_ms, run.refused,
        run.refused > 0 ? ", last: " : "", run.last_refusal.c_str());
  }

  std::printf("a signed-in terminal's get_time_slots, %d calls 20 ms apart:\n", kTerminalCalls);
  // The terminal signs in from its own address, 127.0.0.2.
  const std::string terminal_token = token_from(port, 0, kAdminSignIn);
  print_calls("alone", terminal_calls(port, terminal_token, kTerminalCalls));
  {
    Holders holders(port, kSlowHolders, kIdleHolders);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // let them connect
    print_calls("beside 200 slow and 500 idle",
                terminal_calls(port, terminal_token, kTerminalCalls));
    std::printf("  (connections the server closed and the holders opened again: %lld)\n",
                static_cast<long long>(holders.reopened()));
  }

  busy_terminals(port, kBusyTerminals, std::chrono::seconds(8));

  const auto [unknown_ms, known_ms] = wrong_sign_in_ms(port, kSignIns);
  std::printf("a wrong sign-in, median of %d: unknown name %.1f ms  known name %.1f ms\n", kSignIns,
              unknown_ms, known_ms);
  return 0;
}
