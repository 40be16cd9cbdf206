// What one session, one computer and one account may hold of the LAN
// server at once: their shares of the places of whole lists, even while
// those lists are being written, and of the threads that run calls, so
// that a counter is served beside any one of them.
#include <poll.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lan_fixture.h"
#include "raw_client.h"
#include "seeded_payments.h"
#include "support/call_gate.h"

namespace qs::testing {
namespace {

constexpr int kCounterPayments = 6000;  // a register of about 4 MB

// A call carrying `token`, on a connection that stays open.
std::string call_request(uint16_t port, const std::string& token, const std::string& body) {
  std::string head = invoke_head(port, body.size());
  head.insert(head.size() - 2, "Authorization: Bearer " + token + "\r\n");
  return head + body;
}

// The payment register, on a connection that closes after it.
std::string list_request(uint16_t port, const std::string& token) {
  std::string request = call_request(port, token, R"({"cmd":"list_payments","args":{}})");
  request.insert(request.find("\r\n\r\n") + 2, "Connection: close\r\n");
  return request;
}

// Nothing ends by a deadline while a test runs.
void without_deadlines(network::LanServerOptions& o) {
  o.write_deadline = o.idle_limit = o.busy_idle_limit = std::chrono::minutes(10);
}

class LanCallerSharesTest : public LanServerTest {
 protected:
  void SetUp() override {
    tune_ = without_deadlines;
    LanServerTest::SetUp();
    exec(seeded_order_sql());
    exec(seeded_payments_sql(kCounterPayments));
    add_cashier();
  }

  // Signs `username` in from `from`; returns the session token.
  std::string token_of(const char* username, const char* from) const {
    const std::string password =
        std::string(username) == "admin" ? std::string(kInitialAdminPassword) : "casey-pw";
    const std::string answer = raw_call(
        server_->port(), from,
        Json{{"cmd", "login"}, {"args", {{"username", username}, {"password", password}}}}.dump());
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
    if (!answer.starts_with("HTTP/1.1 200 ")) return {};
    return Json::parse(answer.substr(answer.find("\r\n\r\n") + 4))["session_token"];
  }

  // A reader that asks for the payment register and takes almost none of
  // it, once its answer has begun to arrive.
  std::unique_ptr<RawClient> stalled_list(const char* from, const std::string& token) const {
    auto reader = std::make_unique<RawClient>(server_->port(), from, 16 * 1024);
    EXPECT_TRUE(reader->send(list_request(server_->port(), token)));
    return reader;
  }
};

// One session asks for a ninth list while its eight connections are each
// still writing one to a reader that takes nothing: the oldest of them
// ends mid-answer, as any connection of a session beyond its share does,
// and the others go on whole.
TEST_F(LanCallerSharesTest, ASessionsNinthListEndsItsOldest) {
  const std::string token = token_of("admin", "127.0.0.5");
  std::vector<std::unique_ptr<RawClient>> readers;
  for (int i = 0; i < 9; ++i) {
    readers.push_back(stalled_list("127.0.0.5", token));
    ASSERT_TRUE(readers.back()->answer_arrives()) << i;
  }
  EXPECT_FALSE(whole_chunked(readers.front()->read_to_end()));
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 8; }));
  for (std::size_t i = 1; i < readers.size(); ++i) {
    EXPECT_TRUE(whole_chunked(readers[i]->read_to_end())) << i;
  }
}

// Who asks for lists beyond a share: two sessions, two lists each, where
// a computer and an account may each receive three at once.
struct ListFlood {
  const char* name;
  std::pair<const char*, const char*> sessions[2];  // who signs in, and from where
  std::pair<const char*, const char*> counter;      // a counter of neither
  const char* refusal;
};
const ListFlood kListFloods[] = {
    {"one computer, two accounts",
     {{"admin", "127.0.0.5"}, {"casey", "127.0.0.5"}},
     {"admin", "127.0.0.7"},
     "This computer is already receiving as many large answers as it may at once; try again "
     "when one of them has finished"},
    {"one account, two computers",
     {{"admin", "127.0.0.5"}, {"admin", "127.0.0.6"}},
     {"casey", "127.0.0.7"},
     "This account is already receiving as many large answers as it may at once; try again when "
     "one of them has finished"},
};

// The list beyond the share is refused at once with a sentence that says
// whose share it is, while a counter elsewhere still gets its list whole.
TEST_F(LanCallerSharesTest, AComputerOrAnAccountBeyondItsShareOfListsIsRefused) {
  for (const ListFlood& flood : kListFloods) {
    SCOPED_TRACE(flood.name);
    tune_ = [](network::LanServerOptions& o) {
      without_deadlines(o);
      o.max_registers_per_address = o.max_registers_per_account = 3;
    };
    start_server(0);
    std::vector<std::unique_ptr<RawClient>> readers;
    for (const auto& [username, from] : flood.sessions) {
      const std::string token = token_of(username, from);
      for (int i = 0; i < 2; ++i) readers.push_back(stalled_list(from, token));
    }
    for (auto& reader : readers) ASSERT_TRUE(reader->answer_arrives());
    std::vector<std::string> refused;
    for (auto& reader : readers) {
      const std::string answer = reader->read_answer();
      if (answer.starts_with("HTTP/1.1 503 ")) refused.push_back(answer);
    }
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused[0].ends_with(std::string("\r\n\r\n") + flood.refusal)) << refused[0];
    EXPECT_NE(refused[0].find("\r\nRetry-After: 2\r\n"), std::string::npos) << refused[0];
    const auto [username, from] = flood.counter;
    RawClient counter(server_->port(), from);
    ASSERT_TRUE(counter.send(list_request(server_->port(), token_of(username, from))));
    EXPECT_TRUE(whole_chunked(counter.read_to_end()));
    readers.clear();
    server_.reset();
  }
}

// One cashier account's calls, three times its share of them at once from
// three computers, are
// held while they run, as a flood's slow calls would hold threads: only
// its share of them runs, the rest wait holding no thread (the gate lets
// calls beyond that share pass), and a counter of another account still
// gets its read and its write answered.
TEST_F(LanCallerSharesTest, ACounterIsServedBesideOneAccountsFlood) {
  const std::size_t share = network::LanServerOptions{}.max_calls_per_caller;
  const std::size_t flood_calls = 3 * share;
  auto gate = std::make_shared<CallGate>();  // outlives the server's threads
  tune_ = [this, gate](network::LanServerOptions& o) {
    without_deadlines(o);
    o.api.now = [this, gate] {
      gate->pass();
      return now_.load();
    };
  };
  start_server(0);
  const uint16_t port = server_->port();
  // The account signed in on three computers, each calling on as many
  // connections as the share.
  const char* flood_from[] = {"127.0.0.5", "127.0.0.6", "127.0.0.7"};
  std::vector<std::string> flood_tokens;
  for (const char* from : flood_from) flood_tokens.push_back(token_of("casey", from));
  const std::string counter_token = token_of("admin", "127.0.0.20");
  // Every connection is taken before the gate shuts.
  const uint64_t taken = server_->connections_taken();
  std::vector<std::unique_ptr<RawClient>> flood;
  for (std::size_t i = 0; i < flood_calls; ++i) {
    flood.push_back(std::make_unique<RawClient>(port, flood_from[i / share]));
  }
  RawClient counter(port, "127.0.0.20");
  ASSERT_TRUE(eventually([&] { return server_->connections_taken() > taken + flood_calls; }));

  // At most `share` calls are held at once: the calls beyond pass.
  gate->shut([share](std::size_t held) { return held < share; });
  const std::string kpis = R"({"cmd":"get_dashboard_kpis","args":{}})";
  for (std::size_t i = 0; i < flood_calls; ++i) {
    ASSERT_TRUE(flood[i]->send(call_request(port, flood_tokens[i / share], kpis)));
  }
  // Every call of the flood has been read: its share runs, held, and the
  // rest wait.
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == flood_calls; }));
  ASSERT_TRUE(eventually([&] { return gate->holds() == share; }));
  const Json input = one_shirt_order(500);
  const std::string order = Json{{"cmd", "create_order"}, {"args", {{"input", input}}}}.dump();
  for (const std::string& body : {kpis, order}) {
    ASSERT_TRUE(counter.send(call_request(port, counter_token, body)));
    const std::string answer = counter.read_answer();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << body << ": " << answer;
  }
  // None of the flood's waiting calls ran meanwhile.
  EXPECT_EQ(gate->holds(), share);
  for (auto& c : flood) {
    pollfd answered{.fd = c->fd(), .events = POLLIN};
    EXPECT_EQ(::poll(&answered, 1, 0), 0);
  }
  gate->open();
  for (auto& c : flood) {
    const std::string answer = c->read_answer();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
  }
}

}  // namespace
}  // namespace qs::testing
