// What the LAN server holds for clients that ask for whole registers and
// never read them: only so many such answers at once, nothing parked in the
// system's buffers beyond the socket's own bound, and no queued call run
// for a client that has left.
//
// The answers are sized against a budget the tests set, on a shop seeded
// with a few thousand payments.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "lan_fixture.h"
#include "raw_client.h"
#include "seeded_payments.h"
#include "support/patience.h"

namespace qs::testing {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Enough for the register's answer to be about 3.8 MiB.
constexpr int kPayments = 6000;

// A client that sends its requests and reads only when told to; it takes
// little into its own receive buffer, so that what the server sends stays
// on the server's side.
class SilentClient {
 public:
  explicit SilentClient(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const int small = 16 * 1024;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    timeval limit{.tv_sec = 30, .tv_usec = 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in server{.sin_family = AF_INET, .sin_port = htons(port)};
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
  }
  ~SilentClient() { leave(); }
  SilentClient(const SilentClient&) = delete;
  SilentClient& operator=(const SilentClient&) = delete;

  void send(const std::string& bytes) {
    EXPECT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // True once some answer has begun to arrive.
  bool answered() const {
    pollfd ready{.fd = fd_, .events = POLLIN};
    return ::poll(&ready, 1, 0) > 0;
  }
  // What has arrived of the first answer, up to a few hundred bytes.
  std::string first_bytes() {
    char buf[512];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  // Every byte the server sends until it ends the connection.
  std::size_t read_to_end() {
    std::size_t all = 0;
    char buf[64 * 1024];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return all;
      all += static_cast<std::size_t>(n);
    }
  }
  // Closes without reading: what arrived unread makes it a reset.
  void leave() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

const std::string kRegister = R"({"cmd":"list_payments","args":{}})";

class LanMemoryTest : public LanServerTest {
 protected:
  void SetUp() override {
    LanServerTest::SetUp();
    exec(seeded_order_sql());
    exec(seeded_payments_sql(kPayments));
  }

  // A client that asked for the register on a server with this write
  // deadline and reads nothing; the answer has begun to arrive.
  std::unique_ptr<SilentClient> unread_register(std::chrono::milliseconds write_deadline) {
    tune_ = [write_deadline](network::LanServerOptions& o) { o.write_deadline = write_deadline; };
    start_server(0);
    const uint16_t port = server_->port();
    const std::string token = sign_in("admin", std::string(kInitialAdminPassword));
    auto client = std::make_unique<SilentClient>(port);
    client->send(invoke_request(port, kRegister, token));
    EXPECT_TRUE(eventually([&] { return client->answered(); }));
    return client;
  }
};

}  // namespace

// Clients that each ask for the whole register three times, pipelined, and
// never read: each answer is sent from the file its rows were read into,
// so they run side by side up to the places for them, whatever the budget
// for answers held whole; beyond those places a client is told to try again,
// and when.
TEST_F(LanMemoryTest, UnreadRegistersRunSideBySideUpToTheirPlaces) {
  tune_ = [](network::LanServerOptions& o) {
    o.answer_budget = 2 * kMiB;
    o.max_registers = 4;
    o.write_deadline = std::chrono::minutes(10);
  };
  start_server(0);
  const uint16_t port = server_->port();
  const std::string token = sign_in("admin", std::string(kInitialAdminPassword));
  const HttpAnswer whole = call("list_payments", Json::object(), token);
  ASSERT_EQ(whole.status, 200) << whole.body;
  ASSERT_GT(whole.body.size(), 2 * kMiB);
  const std::string three = invoke_request(port, kRegister, token) +
                            invoke_request(port, kRegister, token) +
                            invoke_request(port, kRegister, token);

  std::vector<std::unique_ptr<SilentClient>> clients;
  for (int i = 0; i < 6; ++i) {
    clients.push_back(std::make_unique<SilentClient>(port));
    clients.back()->send(three);
  }
  ASSERT_TRUE(eventually(
      [&] { return std::ranges::all_of(clients, [](const auto& c) { return c->answered(); }); }));
  int streamed = 0;
  for (auto& c : clients) {
    const std::string head = c->first_bytes();
    if (head.starts_with("HTTP/1.1 200 ")) {
      ++streamed;
    } else {
      EXPECT_TRUE(head.starts_with("HTTP/1.1 503 ")) << head;
      EXPECT_NE(head.find("\r\nRetry-After: 2\r\n"), std::string::npos) << head;
    }
  }
  EXPECT_EQ(streamed, 4);
  EXPECT_EQ(server_->large_answers_peak(), 4u);
  // A counter's light call is still answered meanwhile.
  EXPECT_EQ(call("get_time_slots", nullptr, token).status, 200);
  // Once they leave, nothing they asked for is still held or run.
  clients.clear();
  EXPECT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
  EXPECT_EQ(call("list_payments", Json::object(), token).body.size(), whole.body.size());
}

// An answer its client does not take is dropped at the write deadline,
// server and system buffers alike: the client that finally reads gets only
// the part that had reached its own small buffer, not what the system
// still held on the server's side.
TEST_F(LanMemoryTest, AnUnreadAnswerIsNotParkedInTheSystemsBuffers) {
  const auto client = unread_register(std::chrono::seconds(1));
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
  EXPECT_LT(client->read_to_end(), 256 * 1024u);
}

// An unread answer stays with the server, in its budget's count, rather
// than being handed whole to the system's buffers; when its client leaves
// meanwhile, the server stops writing it at once instead of holding it
// until the write deadline.
TEST_F(LanMemoryTest, AnUnreadAnswerStaysWithTheServerUntilItsClientLeaves) {
  const auto client = unread_register(std::chrono::minutes(10));
  EXPECT_EQ(server_->calls_in_progress(), 1u);
  client->leave();
  EXPECT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
}

// Writes wait for their turn on the server's one writing thread. One that
// waits behind a write still running, from a client that then leaves, is
// dropped when its turn comes, never run. (The sign-in and
// whole-register threads drop theirs the same way; a reader cannot be held
// up in the WAL journal, so the writer's queue is the one shown here.)
TEST_F(LanMemoryTest, AQueuedCallWhoseClientLeftNeverRuns) {
  // The first call is held at its session check, inside the writing thread,
  // for as long as the test needs (a database lock would end with its busy
  // timeout on a slow machine); every other reading of the clock goes on.
  auto gate = std::make_shared<CallGate>();  // outlives the server's threads
  read_the_clock_through(gate);
  start_server(0);
  const uint16_t port = server_->port();
  const std::string token = sign_in("admin", std::string(kInitialAdminPassword));
  const auto setting = [&](const char* value) {
    return invoke_request(
        port,
        Json{{"cmd", "update_setting"}, {"args", {{"key", "company_name"}, {"value", value}}}}
            .dump(),
        token);
  };
  // The sign-in's call is over before the gate shuts: the accepting of the
  // next connections reads the clock too, and must not be taken for the
  // first call.
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
  const auto shut = gate->shut(
      [this](std::size_t held) { return held == 0 && server_->calls_in_progress() > 0; });
  SilentClient first(port);
  first.send(setting("First"));
  ASSERT_TRUE(eventually([&] { return gate->holds() == 1; }));
  {
    SilentClient queued(port);
    queued.send(setting("Never"));
    ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 2; }));
    // The queued client leaves while the first call is still held.
  }
  gate->open();
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
  EXPECT_EQ(server_->calls_dropped(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE value = 'Never'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE value = 'First'"), 1);
}

}  // namespace qs::testing
