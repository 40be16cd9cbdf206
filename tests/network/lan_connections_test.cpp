// What the LAN server does with its connections: deadlines for a request's
// head and body, the cap per address, and a stop that lets calls in progress
// answer while it closes idle connections and runs nothing new.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "lan_fixture.h"
#include "raw_client.h"

namespace qs::testing {
namespace {

using std::chrono::milliseconds;

// The server's options under which pace_address() paces an address and the
// pace holds for the test: two connections a session, a pace that lasts,
// and no limit that closes a connection or gives an opening back meanwhile.
void pace_options(network::LanServerOptions& o) {
  o.max_connections_per_session = 2;
  o.reopenings_paced_for = std::chrono::hours(1);
  // Longer than a refusal is waited for: a connection let in stays open.
  o.idle_limit = std::chrono::hours(1);
  o.busy_idle_limit = std::chrono::hours(1);
  // No opening comes back while the test runs, however slow the machine.
  o.new_connections_per_second = 0;
}

// The administrator signed in from 127.0.0.5 and a counter from 127.0.0.6;
// then the administrator's session opens three connections, each answered,
// so that its third closes one of the first two (the server's pace for that
// address starts there). `held` keeps the connections open.
struct PacedAddress {
  bool signed_in = false;
  bool one_ended = false;
  std::string counter;
  std::vector<std::unique_ptr<RawClient>> held;
};

PacedAddress pace_address(uint16_t port) {
  PacedAddress paced;
  const std::string token = admin_token_from(port, "127.0.0.5");
  paced.counter = admin_token_from(port, "127.0.0.6");
  if (token.empty()) return paced;
  paced.signed_in = true;
  const std::string request = invoke_request(port, kSignedInCall, token);
  open_answered(paced.held, port, "127.0.0.5", 3);
  for (auto& client : paced.held) {
    EXPECT_TRUE(client->send(request));
    EXPECT_TRUE(client->read_answer().starts_with("HTTP/1.1 200 "));
  }
  paced.one_ended = one_of_them_ends(paced.held, 2);
  return paced;
}

TEST_F(LanServerTest, ABodyThatDoesNotArriveWholeIsRefusedWith400) {
  tune_ = [](network::LanServerOptions& o) { o.body_deadline = milliseconds(300); };
  start_server(0);
  const struct {
    const char* how;
    bool end_sending;
    const char* text;
  } cases[] = {
      {"the client stops sending", true,
       "Failed to buffer the request body: the connection ended before the whole body arrived"},
      {"the client sends no more", false,
       "Failed to buffer the request body: the body did not arrive in the time allowed"},
  };
  for (const auto& c : cases) {
    RawClient client(server_->port());
    ASSERT_TRUE(client.send(invoke_head(server_->port(), 100) + R"({"cmd":"get_se)")) << c.how;
    if (c.end_sending) client.end_sending();
    const std::string answer = client.read_to_end();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << c.how << ": " << answer;
    EXPECT_NE(answer.find("Content-Type: text/plain; charset=utf-8"), std::string::npos) << c.how;
    EXPECT_TRUE(answer.ends_with(std::string("\r\n\r\n") + c.text)) << c.how << ": " << answer;
  }
}

// A head sent a byte at a time must still arrive within its deadline: the
// bytes do not buy more time. Meanwhile everyone else is served.
TEST_F(LanServerTest, AHeadThatTricklesInIsCutOffWhileOthersAreServed) {
  tune_ = [](network::LanServerOptions& o) { o.head_deadline = milliseconds(300); };
  start_server(0);
  RawClient slow(server_->port());
  const std::string head = invoke_head(server_->port(), 2);
  std::size_t sent = 0;
  // 50 ms a byte: 300 ms allow six of the head's ~100 bytes.
  while (sent < head.size() && slow.send(head.substr(sent, 1))) {
    ++sent;
    if (sent == 2) {
      EXPECT_EQ(answer_of(client_->Get("/api/v1/ping")).status, 200);
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  EXPECT_LT(sent, head.size());
  EXPECT_EQ(slow.read_to_end(), "");  // closed without an answer
}

TEST_F(LanServerTest, EachAddressMayHoldOnlySoManyConnections) {
  tune_ = [](network::LanServerOptions& o) { o.max_connections_per_address = 2; };
  start_server(0);
  const uint16_t port = server_->port();
  auto first = std::make_unique<RawClient>(port, "127.0.0.2");
  RawClient second(port, "127.0.0.2");
  ASSERT_TRUE(first->connected() && second.connected());
  ASSERT_TRUE(answers_ping(second, port));  // both are held now
  RawClient third(port, "127.0.0.2");
  third.send(ping_request(port));
  EXPECT_EQ(third.read_to_end(), "");  // closed at once, unanswered
  // Another address is not affected.
  EXPECT_EQ(answer_of(client_->Get("/api/v1/ping")).status, 200);
  // A place that frees up can be taken again.
  first.reset();
  EXPECT_TRUE(eventually([&] {
    RawClient again(port, "127.0.0.2");
    return answers_ping(again, port);
  })) << "the freed place was never given again";
}

// The stop comes while a call is running: the call still finishes and its
// client gets the whole answer; an idle connection closes at once, and
// nothing new is served.
TEST_F(LanServerTest, AStopLetsACallInProgressAnswerAndServesNothingMore) {
  auto gate = std::make_shared<CallGate>();  // outlives the server's threads
  read_the_clock_through(gate);
  start_server(0);
  const std::string token = sign_in("admin", std::string(kInitialAdminPassword));
  const uint16_t port = server_->port();
  RawClient idle(port);
  ASSERT_TRUE(answers_ping(idle, port));

  // Only the readings made while a call is in progress are held: the
  // session check of a call whose body has come stays there for as long as
  // the test needs, and the accepting of connections, which reads the clock
  // before any call, goes on.
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
  const auto shut = gate->shut([this](std::size_t) { return server_->calls_in_progress() > 0; });
  HttpAnswer answer;
  std::thread caller([&] {
    answer = call("update_setting", {{"key", "company_name"}, {"value", "Stopped Shop"}}, token);
  });
  ASSERT_TRUE(eventually([&] { return gate->holds() > 0; }));
  server_->stop();
  EXPECT_EQ(idle.read_to_end(), "");
  PatientClient late("127.0.0.1", port);
  EXPECT_FALSE(late.Get("/api/v1/ping"));

  gate->open();
  caller.join();
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.body, "null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE value = 'Stopped Shop'"), 1);
  EXPECT_EQ(answer.header("Connection"), "close");
}

// A head that names no single host of this machine is refused before
// anything runs: two Host headers (RFC 9112: 400) and a "port" that carries
// another name.
TEST_F(LanServerTest, AHeadMustNameThisMachineInOneHostHeader) {
  const uint16_t port = server_->port();
  const std::string p = std::to_string(port);
  const std::string body = R"({"cmd":"update_setting","args":{"key":"company_name","value":"X"}})";
  const struct {
    std::string hosts;
    const char* status;
  } cases[] = {
      {"Host: 127.0.0.1:" + p + "\r\nHost: evil.example\r\n", "HTTP/1.1 400 "},
      {"Host: evil.example\r\nHost: 127.0.0.1:" + p + "\r\n", "HTTP/1.1 400 "},
      {"Host: 127.0.0.1:" + p + "\r\nHost: 127.0.0.1:" + p + "\r\n", "HTTP/1.1 400 "},
      {"Host: 127.0.0.1:" + p + ".evil\r\n", "HTTP/1.1 403 "},
      {"Host: localhost:" + p + "@evil.example\r\n", "HTTP/1.1 403 "},
  };
  for (const auto& c : cases) {
    RawClient client(port);
    ASSERT_TRUE(client.send("POST /api/v1/invoke HTTP/1.1\r\n" + c.hosts +
                            "Content-Type: application/json\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body));
    const std::string answer = client.read_to_end();
    EXPECT_TRUE(answer.starts_with(c.status)) << c.hosts << ": " << answer;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE value = 'X'"), 0);
}

// A client that asks "Expect: 100-continue" sends its body only once told
// to: a refusal that the head decides goes out at once, not after the body's
// deadline (here far beyond the client's patience).
TEST_F(LanServerTest, AHeadThatExpectsContinueIsRefusedAtOnce) {
  tune_ = [](network::LanServerOptions& o) { o.body_deadline = 10 * kPatience; };
  start_server(0);
  const uint16_t port = server_->port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const struct {
    std::string head;
    const char* status;
  } cases[] = {
      {"POST /api/v1/invoke HTTP/1.1\r\n" + host +
           "Content-Type: application/json\r\nContent-Length: 3145728\r\n",
       "HTTP/1.1 413 "},
      {"POST /api/v1/invoke HTTP/1.1\r\n" + host +
           "Content-Type: text/plain\r\nContent-Length: 20\r\n",
       "HTTP/1.1 415 "},
      {"POST /api/v1/invoke HTTP/1.1\r\n" + host +
           "Origin: https://evil.example\r\nContent-Type: application/json\r\n"
           "Content-Length: 20\r\n",
       "HTTP/1.1 403 "},
      {"POST /api/v1/nowhere HTTP/1.1\r\n" + host + "Content-Length: 20\r\n", "HTTP/1.1 404 "},
  };
  for (const auto& c : cases) {
    RawClient client(port);
    ASSERT_TRUE(client.send(c.head + "Expect: 100-continue\r\n\r\n"));
    const std::string answer = client.read_answer();
    EXPECT_TRUE(answer.starts_with(c.status)) << c.head << ": " << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
  }
}

// Every place taken by idle connections of strangers: a counter that signed
// in from its address still gets in (a stranger's longest idle connection
// makes room), and so does its next connection, call after call.
TEST_F(LanServerTest, ACounterThatSignedInGetsAPlaceWhenAllAreTaken) {
  tune_ = [](network::LanServerOptions& o) {
    o.max_connections = 6;
    o.idle_limit = o.busy_idle_limit = std::chrono::seconds(60);
  };
  start_server(0);
  const uint16_t port = server_->port();
  const std::string token = admin_token_from(port, "127.0.0.5");
  ASSERT_FALSE(token.empty());

  std::vector<std::unique_ptr<RawClient>> strangers;
  ASSERT_NO_FATAL_FAILURE(open_taken(strangers, *server_, port, {"127.0.0.3", "127.0.0.2"}, 6));
  for (int call = 0; call < 10; ++call) {
    const std::string answer = signed_in_call(port, "127.0.0.5", token);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << call << ": " << answer;
  }
  // The longest idle stranger went first.
  EXPECT_TRUE(strangers.front()->closes());
}

// While places run short, an address without a session that keeps opening
// connections is refused as soon as it connects: what it opens beyond its
// rate takes no place and closes no one's, while another stranger within
// its rate and a signed-in counter still get in.
TEST_F(LanServerTest, AnAddressThatKeepsOpeningConnectionsIsRefusedAtOnceWhilePlacesRunShort) {
  tune_ = [](network::LanServerOptions& o) {
    o.max_connections = 6;
    o.idle_limit = o.busy_idle_limit = std::chrono::seconds(60);
    // No opening comes back while the test runs, however slow the machine.
    o.new_connections_per_second = 0;
    o.new_connections_at_once = 4;
    o.refusal_hold = milliseconds(0);
  };
  start_server(0);
  const uint16_t port = server_->port();
  const std::string token = admin_token_from(port, "127.0.0.5");
  ASSERT_FALSE(token.empty());

  // Within the address's rate; together more than half the places.
  std::vector<std::unique_ptr<RawClient>> held;
  open_answered(held, port, "127.0.0.2", 4);
  expect_refused_at_once(port, "127.0.0.2", 10);
  for (std::size_t i = 0; i < held.size(); ++i) EXPECT_TRUE(answers_ping(*held[i], port)) << i;
  RawClient other(port, "127.0.0.3");
  EXPECT_TRUE(answers_ping(other, port));
  for (int call = 0; call < 10; ++call) {
    const std::string answer = signed_in_call(port, "127.0.0.5", token);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << call << ": " << answer;
  }
}

// A signed-in address whose session keeps opening connections beyond its
// share (each new one closes its oldest, and its client opens it again) is
// held to a stranger's pace of new connections: before, it opens as many as
// it likes; once its session went past its share, what it opens beyond its
// rate is refused as soon as it connects, costing no call and closing no
// connection, while another counter's connections are answered.
TEST_F(LanServerTest, AnAddressWhoseSessionReopensConnectionsBeyondItsShareIsPacedAtOnce) {
  tune_ = [](network::LanServerOptions& o) {
    pace_options(o);
    // The sign-in's, made as a stranger, and two more.
    o.new_connections_at_once = 3;
    o.refusal_hold = milliseconds(0);
  };
  start_server(0);
  const uint16_t port = server_->port();
  // A signed-in address opens connections at any pace; its session's third
  // connection closes one of the first two.
  PacedAddress paced = pace_address(port);
  ASSERT_TRUE(paced.signed_in);
  EXPECT_TRUE(paced.one_ended);
  const std::string& counter = paced.counter;
  std::vector<std::unique_ptr<RawClient>>& held = paced.held;
  // Within its rate, then beyond it.
  open_answered(held, port, "127.0.0.5", 2);
  expect_refused_at_once(port, "127.0.0.5", 5);
  for (int i = 0; i < 5; ++i) {
    const std::string answer = signed_in_call(port, "127.0.0.6", counter);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << i << ": " << answer;
  }
}

// What a paced address opens beyond its rate is held open before its reset,
// so that a client reopening each refused connection at once comes back
// once a hold instead of as fast as it is refused; meanwhile another
// counter's connections are answered. Beyond the room for them a refusal is
// reset at once, and the server's stop resets the held ones.
TEST_F(LanServerTest, APacedAddressesRefusalsAreHeldBeforeTheirReset) {
  tune_ = [](network::LanServerOptions& o) {
    pace_options(o);
    o.new_connections_at_once = 1;
    o.refusal_hold = std::chrono::hours(1);
    o.max_refusals_held = 2;
  };
  start_server(0);
  const uint16_t port = server_->port();
  // Its session's third connection closes one of the first two: the
  // address is paced.
  PacedAddress paced = pace_address(port);
  ASSERT_TRUE(paced.signed_in);
  ASSERT_TRUE(paced.one_ended);
  const std::string& counter = paced.counter;
  // Its sign-in took its one opening at once; each of these is decided
  // before the next comes.
  std::vector<std::unique_ptr<RawClient>> refused;
  for (int i = 0; i < 3; ++i) {
    const uint64_t taken = server_->connections_taken();
    refused.push_back(std::make_unique<RawClient>(port, "127.0.0.5"));
    ASSERT_TRUE(eventually([&] { return server_->connections_taken() > taken; })) << i;
  }
  EXPECT_TRUE(refused[2]->refuses());
  for (int i = 0; i < 3; ++i) {
    const std::string answer = signed_in_call(port, "127.0.0.6", counter);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << i << ": " << answer;
  }
  EXPECT_TRUE(refused[0]->untouched());
  EXPECT_TRUE(refused[1]->untouched());
  server_->stop();
  EXPECT_TRUE(refused[0]->refuses());
  EXPECT_TRUE(refused[1]->refuses());
}

// A flood of sign-ins from strangers' addresses fills the sign-in threads'
// queue: a stranger beyond it gets 429 at once with the text that says so
// (not the text for failed sign-ins), while an address that signed in
// before still signs in, in the places kept for such addresses.
TEST_F(LanServerTest, ASignInFloodLeavesPlacesForKnownAddressesAndTellsStrangersWhy) {
  tune_ = [](network::LanServerOptions& o) {
    o.sign_in_threads = 1;
    o.max_sign_ins_waiting = 0;
    o.sign_ins_kept_for_counters = 1;
  };
  start_server(0);
  const uint16_t port = server_->port();
  const std::string good = admin_sign_in();
  ASSERT_FALSE(admin_token_from(port, "127.0.0.5").empty());

  WrongSignIns flood(port);
  for (int i = 0; i < 5; ++i) {
    const std::string known = raw_call(port, "127.0.0.5", good);
    EXPECT_TRUE(known.starts_with("HTTP/1.1 200 ")) << i << ": " << known;
    const std::string stranger = raw_call(port, "127.0.0.6", good);
    EXPECT_TRUE(stranger.starts_with("HTTP/1.1 200 ") ||
                (stranger.starts_with("HTTP/1.1 429 ") && stranger.ends_with(kCrowdedSignIn)))
        << i << ": " << stranger;
  }
  flood.stop();
  EXPECT_GT(flood.crowded(), 0);
  for (const std::string& a : flood.other_refusals()) ADD_FAILURE() << a;
}

// Correct sign-ins sent together from one computer (a counter's screens
// starting at once) are never answered as failures.
TEST_F(LanServerTest, CorrectSignInsSentTogetherAreNeverCountedAsFailures) {
  const uint16_t port = server_->port();
  const std::string body = admin_sign_in();
  std::vector<std::string> answers(8);
  std::vector<std::thread> counters;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    counters.emplace_back([&, i] { answers[i] = raw_call(port, "127.0.0.1", body); });
  }
  for (auto& t : counters) t.join();
  int signed_in = 0;
  for (const std::string& a : answers) {
    if (a.starts_with("HTTP/1.1 200 ")) {
      ++signed_in;
      continue;
    }
    EXPECT_TRUE(a.starts_with("HTTP/1.1 429 ")) << a;
    EXPECT_TRUE(a.ends_with("\r\n\r\nToo many sign-ins at once; try again in a second")) << a;
    EXPECT_NE(a.find("Retry-After: 1\r\n"), std::string::npos) << a;
  }
  EXPECT_GE(signed_in, 1);
  // None of them counted as a failure: the next sign-in goes through.
  EXPECT_TRUE(raw_call(port, "127.0.0.1", body).starts_with("HTTP/1.1 200 "));
}
}  // namespace
}  // namespace qs::testing
