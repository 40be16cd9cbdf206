// Who keeps the LAN server's places when they run short, who keeps the
// places on the sign-in threads, and how the connection is left after an
// answer to each version of HTTP.
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "lan_fixture.h"
#include "raw_client.h"

namespace qs::testing {
namespace {

// What a stranger does with a connection it holds.
struct StrangerBehaviour {
  const char* name;
  int receive_buffer;  // 0: the system's
  std::function<void(RawClient&, uint16_t port)> act;
};

const StrangerBehaviour kBehaviours[] = {
    {"idle", 0, [](RawClient&, uint16_t) {}},
    {"head trickle", 0,
     [](RawClient& c, uint16_t) { c.send("POST /api/v1/invoke HTTP/1.1\r\nHo"); }},
    {"head without body", 0, [](RawClient& c, uint16_t port) { c.send(invoke_head(port, 100)); }},
    {"body trickle", 0,
     [](RawClient& c, uint16_t port) { c.send(invoke_head(port, 100) + R"({"cmd":)"); }},
    // Pings piled up whose answers are never read: the server is left
    // writing answers the client does not take.
    {"unread answers", 4096,
     [](RawClient& c, uint16_t port) { c.send_while_taken(ping_request(port), 100000); }},
};

// Where the strangers come from.
struct StrangerPlace {
  const char* name;
  const char* addresses[2];  // taken in turn
};

const StrangerPlace kPlaces[] = {
    // Together they take every place of the server.
    {"many addresses", {"127.0.0.2", "127.0.0.3"}},
    // They take every place of the counter's own address (the same
    // machine, or a shared router).
    {"the counter's address", {"127.0.0.5", "127.0.0.5"}},
};

// Every place is taken by connections that never carried a session, doing
// each thing a stranger can do with one, from other addresses or from the
// counter's own: a signed-in counter opening a connection per call still
// gets every answer, and the oldest stranger goes first.
TEST_F(LanServerTest, BusyStrangersGiveTheirPlacesToASignedInCounter) {
  tune_ = [](network::LanServerOptions& o) {
    o.max_connections = 8;
    o.max_connections_per_address = 4;
    // No stranger leaves by a deadline while the test runs.
    o.head_deadline = o.body_deadline = o.write_deadline = std::chrono::seconds(60);
    o.idle_limit = o.busy_idle_limit = std::chrono::seconds(60);
  };
  for (const StrangerPlace& place : kPlaces) {
    for (const StrangerBehaviour& behaviour : kBehaviours) {
      SCOPED_TRACE(std::string(behaviour.name) + " from " + place.name);
      start_server(0);
      const uint16_t port = server_->port();
      const std::string token = admin_token_from(port, "127.0.0.5");
      ASSERT_FALSE(token.empty());
      std::vector<std::unique_ptr<RawClient>> strangers;
      const uint64_t taken = server_->connections_taken();
      const int count = place.addresses[0] == place.addresses[1] ? 4 : 8;
      for (int i = 0; i < count; ++i) {
        strangers.push_back(
            std::make_unique<RawClient>(port, place.addresses[i % 2], behaviour.receive_buffer));
        ASSERT_TRUE(strangers.back()->connected());
        behaviour.act(*strangers.back(), port);
        // Taken in this order.
        ASSERT_TRUE(eventually(
            [&] { return server_->connections_taken() > taken + static_cast<uint64_t>(i); }));
      }
      for (int call = 0; call < 5; ++call) {
        const std::string answer = signed_in_call(port, "127.0.0.5", token);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << call << ": " << answer;
      }
      if (behaviour.receive_buffer == 0) {
        EXPECT_TRUE(strangers.front()->refuses());
      }
      strangers.clear();
      server_.reset();
    }
  }
}

// A counter's connections that carried its session keep their places: its
// new connections take those of the others of its address, oldest first,
// and a stranger finds no place to take.
TEST_F(LanServerTest, ConnectionsThatCarriedASessionKeepTheirPlaces) {
  tune_ = [](network::LanServerOptions& o) {
    o.max_connections = 4;
    o.max_connections_per_address = 4;
    o.idle_limit = o.busy_idle_limit = std::chrono::seconds(60);
  };
  start_server(0);
  const uint16_t port = server_->port();
  const std::string token = admin_token_from(port, "127.0.0.5");
  ASSERT_FALSE(token.empty());
  const std::string call = invoke_request(port, kSignedInCall, token);
  RawClient kept[2] = {RawClient(port, "127.0.0.5"), RawClient(port, "127.0.0.5")};
  for (RawClient& k : kept) {
    ASSERT_TRUE(k.send(call));
    ASSERT_TRUE(k.read_answer().starts_with("HTTP/1.1 200 "));
  }
  std::vector<std::unique_ptr<RawClient>> others;
  ASSERT_NO_FATAL_FAILURE(open_taken(others, *server_, port, {"127.0.0.5"}, 6));
  // Each took the place of the oldest one before it.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(others[i]->refuses()) << i;
  RawClient stranger(port, "127.0.0.2");
  EXPECT_TRUE(stranger.refuses());
  for (RawClient& k : kept) {
    ASSERT_TRUE(k.send(call));
    EXPECT_TRUE(k.read_answer().starts_with("HTTP/1.1 200 "));
  }
}

// What a signed-in flood does with each connection once one call on it has
// carried its token.
struct SessionBehaviour {
  const char* name;
  int receive_buffer;  // 0: the system's
  bool busy;           // calls again and again, on a thread of its own
  bool unread;         // piles up calls whose answers it never reads
};
const SessionBehaviour kSessionBehaviours[] = {
    {"idle", 0, false, false},
    {"busy", 0, true, false},
    {"unread", 4096, false, true},
};

// Who fills every place: `sessions[i]` signs in from `from[i]` and opens
// `connections` connections from each of `used_from[i]`; `strangers` more
// come from an address that never signed in.
struct SessionFlood {
  const char* name;
  std::vector<const char*> signs_in_from;
  std::vector<const char*> used_from;
  int connections;
  int strangers;
};
const SessionFlood kSessionFloods[] = {
    // A token seen on the wire, used from other computers too.
    {"one session from many addresses", {"127.0.0.5"}, {"127.0.0.5", "127.0.0.6"}, 10, 0},
    // Counters behind two routers, each signed in twice.
    {"many sessions from one address",
     {"127.0.0.5", "127.0.0.5", "127.0.0.6", "127.0.0.6"},
     {"127.0.0.5", "127.0.0.5", "127.0.0.6", "127.0.0.6"},
     5,
     0},
    {"a stranger beside a session", {"127.0.0.5"}, {"127.0.0.5"}, 10, 10},
};

// Every place is taken by signed-in connections, idle, busy or unread: a
// counter elsewhere, opening a connection per call, still gets every
// answer, and a token is of no use from another address.
TEST_F(LanServerTest, NoSessionTakesEveryPlaceFromACounter) {
  tune_ = [](network::LanServerOptions& o) {
    o.max_connections = 20;
    o.max_connections_per_address = 10;
    o.head_deadline = o.body_deadline = o.write_deadline = std::chrono::seconds(60);
    o.idle_limit = o.busy_idle_limit = std::chrono::seconds(60);
  };
  for (const SessionFlood& flood : kSessionFloods) {
    for (const SessionBehaviour& behaviour : kSessionBehaviours) {
      SCOPED_TRACE(std::string(flood.name) + ", " + behaviour.name);
      start_server(0);
      const uint16_t port = server_->port();
      const std::string counter = admin_token_from(port, "127.0.0.20");
      std::vector<std::string> tokens;
      for (const char* from : flood.signs_in_from) tokens.push_back(admin_token_from(port, from));
      std::atomic<bool> stop{false};
      std::vector<std::unique_ptr<RawClient>> held;
      std::vector<std::thread> busy;
      for (std::size_t s = 0; s < flood.used_from.size(); ++s) {
        const std::string call =
            invoke_request(port, kSignedInCall, tokens[std::min(s, tokens.size() - 1)]);
        for (int i = 0; i < flood.connections; ++i) {
          held.push_back(
              std::make_unique<RawClient>(port, flood.used_from[s], behaviour.receive_buffer));
          RawClient& c = *held.back();
          c.send(call);
          c.read_answer();
          if (behaviour.unread) c.send_while_taken(call, 100000);
          if (behaviour.busy) {
            busy.emplace_back([&c, &stop, call] {
              while (!stop && c.send(call) && !c.read_answer().empty()) {
              }
            });
          }
        }
      }
      for (int i = 0; i < flood.strangers; ++i) {
        held.push_back(std::make_unique<RawClient>(port, "127.0.0.2"));
      }
      for (int call = 0; call < 5; ++call) {
        const std::string answer = signed_in_call(port, "127.0.0.20", counter);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << call << ": " << answer;
      }
      const std::string elsewhere = signed_in_call(port, "127.0.0.7", tokens.front());
      // With every place held by signed-in connections, the other address
      // may be turned away before it is read; when it is read, the token is
      // refused.
      EXPECT_TRUE(elsewhere.empty() || elsewhere.starts_with("HTTP/1.1 401 ")) << elsewhere;
      stop = true;
      for (std::thread& t : busy) t.join();
      held.clear();
      server_.reset();
    }
  }
}

// The places kept on the sign-in threads for computers that signed in
// before stay theirs after the server is stopped and started again, and
// after the session ends for want of calls: the counter signs in beside
// the flood every time.
TEST_F(LanServerTest, AComputerThatSignedInKeepsItsSignInPlaces) {
  network::LanServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.api.db_path = path();
  options.api.now = [this] { return now_.load(); };
  options.sign_in_threads = 1;
  options.max_sign_ins_waiting = 0;
  options.sign_ins_kept_for_counters = 1;
  const struct {
    const char* name;
    bool restart;
    std::chrono::hours idle;
  } cases[] = {
      {"the server restarted", true, std::chrono::hours(0)},
      {"the session ended unused", false, std::chrono::hours(13)},
      {"both", true, std::chrono::hours(13)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    network::LanServerSlot slot(options);
    ASSERT_TRUE(slot.start(0).ok());
    const std::string token = admin_token_from(*slot.port(), "127.0.0.5");
    ASSERT_FALSE(token.empty());
    if (c.restart) {
      ASSERT_TRUE(slot.start(0).ok());
    }
    now_ = now_.load() + c.idle;
    const uint16_t port = *slot.port();
    const std::string old_call = signed_in_call(port, "127.0.0.5", token);
    EXPECT_TRUE(old_call.starts_with("HTTP/1.1 401 ")) << old_call;

    WrongSignIns flood(port);
    for (int i = 0; i < 5; ++i) {
      const std::string again = raw_call(port, "127.0.0.5", admin_sign_in());
      EXPECT_TRUE(again.starts_with("HTTP/1.1 200 ")) << i << ": " << again;
    }
    flood.stop();
    EXPECT_GT(flood.crowded(), 0);
  }
}

// An answer says whether the connection stays open, in the terms of the
// request's version, and the connection does as it says.
TEST_F(LanServerTest, TheAnswerSaysWhetherTheConnectionStaysOpen) {
  const uint16_t port = server_->port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const struct {
    std::string request;
    const char* connection;  // the answer's Connection header
    bool stays_open;
  } cases[] = {
      {"GET /api/v1/ping HTTP/1.0\r\n" + host + "Connection: keep-alive\r\n", "keep-alive", true},
      {"HEAD /api/v1/ping HTTP/1.0\r\n" + host + "Connection: Keep-Alive\r\n", "keep-alive", true},
      {"GET /api/v1/ping HTTP/1.0\r\n" + host, "close", false},
      {"GET /nowhere HTTP/1.0\r\n" + host + "Connection: keep-alive\r\n", "close", false},
      {"GET /api/v1/ping HTTP/1.1\r\n" + host, nullptr, true},
      {"GET /api/v1/ping HTTP/1.1\r\n" + host + "Connection: close\r\n", "close", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    RawClient client(port);
    for (int i = 0; i < (c.stays_open ? 2 : 1); ++i) {
      ASSERT_TRUE(client.send(c.request + "\r\n"));
      const std::string answer = client.read_answer(c.request.starts_with("HEAD"));
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 ")) << answer;
      const std::string field = "\r\nConnection: ";
      const auto at = answer.find(field);
      if (c.connection == nullptr) {
        EXPECT_EQ(at, std::string::npos) << answer;
      } else {
        ASSERT_NE(at, std::string::npos) << answer;
        EXPECT_EQ(answer.substr(at + field.size(), answer.find("\r\n", at + 2) - at - field.size()),
                  c.connection);
      }
    }
    if (!c.stays_open) {
      EXPECT_TRUE(client.closes());
    }
  }
}

}  // namespace
}  // namespace qs::testing
