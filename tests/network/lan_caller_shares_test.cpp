// What one session, one computer and one account may hold of the LAN
// server at once: their shares of the places of whole lists, even while
// those lists are being written, and of the threads that run calls, so
// that a counter is served beside any one of them.
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/answer_spool.h"
#include "commands/door.h"
#include "core/json_writer.h"
#include "lan_fixture.h"
#include "raw_client.h"
#include "seeded_payments.h"
#include "support/call_gate.h"
#include "whole_lists.h"

namespace qs::testing {
namespace {

constexpr int kCounterPayments = 6000;  // a register of about 4 MB

// The payment register, on a connection that closes after it; over
// HTTP/1.0 its end is the connection's.
std::string list_request(uint16_t port, const std::string& token, bool http_10 = false) {
  std::string request =
      closing(invoke_request(port, R"({"cmd":"list_payments","args":{}})", token));
  if (http_10) request.replace(request.find("HTTP/1.1"), 8, "HTTP/1.0");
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
  std::unique_ptr<RawClient> stalled_list(const char* from, const std::string& token,
                                          bool http_10 = false) const {
    auto reader = std::make_unique<RawClient>(server_->port(), from, 16 * 1024);
    EXPECT_TRUE(reader->send(list_request(server_->port(), token, http_10)));
    return reader;
  }
};

// Holds a connection's reset until its client has taken everything the
// system sent it (or has gone): an end of the connection sent ahead of the
// reset has then reached the client, whose read shows it as a clean end
// however soon the reset follows.
void reset_once_taken(int socket) {
  const auto taken_or_gone = [socket] {
    tcp_info info{};
    socklen_t size = sizeof info;
    int unacknowledged = 0;
    return ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
           info.tcpi_state == TCP_CLOSE || ::ioctl(socket, SIOCOUTQ, &unacknowledged) != 0 ||
           unacknowledged == 0;
  };
  EXPECT_TRUE(eventually(taken_or_gone));
}

// A cut list ends with a reset, whatever cut it and whatever the HTTP
// version: over HTTP/1.0 the answer's end is the connection's, so a close
// would read as a whole answer. The server's reset of each cut list waits
// until its reader has taken all it was sent, so that an orderly end sent
// before the reset would reach the reader every time.
TEST_F(LanCallerSharesTest, EveryCutListEndsWithAReset) {
  struct Cut {
    const char* what;
    std::function<void(network::LanServerOptions&)> tune;
    // Starts a list for `reader` and cuts it; what it opens meanwhile
    // lives in `beside` until the reader has been read.
    std::function<void(bool http_10, std::unique_ptr<RawClient>& reader,
                       std::vector<std::unique_ptr<RawClient>>& beside)>
        cut;
  };
  const Cut kCuts[] = {
      {"a session's ninth list ends its oldest",
       {},
       [&](bool http_10, auto& reader, auto& beside) {
         const std::string token = token_of("admin", "127.0.0.5");
         reader = stalled_list("127.0.0.5", token, http_10);
         ASSERT_TRUE(reader->answer_arrives());
         for (int i = 1; i < 9; ++i) {
           beside.push_back(stalled_list("127.0.0.5", token, http_10));
           ASSERT_TRUE(beside.back()->answer_arrives()) << i;
         }
       }},
      {"the files' budget fills",
       {},
       [&](bool http_10, auto& reader, auto&) {
         commands::SpoolBudget& budget = commands::answer_spool_budget();
         const uint64_t taken = budget.limit() - 1;
         ASSERT_TRUE(budget.reserve(taken));
         reader = stalled_list("127.0.0.5", token_of("admin", "127.0.0.5"), http_10);
         ASSERT_TRUE(reader->answer_arrives());
         ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
         budget.release(taken);
       }},
      {"the server stops",
       {},
       [&](bool http_10, auto& reader, auto&) {
         reader = stalled_list("127.0.0.5", token_of("admin", "127.0.0.5"), http_10);
         ASSERT_TRUE(reader->answer_arrives());
         server_->stop();
       }},
      {"a list taken far slower than its share yields its place",
       [](network::LanServerOptions& o) {
         o.max_registers = 1;
         o.slow_list_pace = std::numeric_limits<uint64_t>::max();
         o.slow_list_after = std::chrono::milliseconds(0);
       },
       [&](bool http_10, auto& reader, auto& beside) {
         reader = stalled_list("127.0.0.5", token_of("admin", "127.0.0.5"), http_10);
         ASSERT_TRUE(reader->answer_arrives());
         // Part of its list waits for it in its file.
         ASSERT_TRUE(eventually([] { return commands::answer_spool_budget().used() > 0; }));
         beside.push_back(stalled_list("127.0.0.7", token_of("casey", "127.0.0.7")));
       }},
  };
  for (const bool http_10 : {true, false}) {
    SCOPED_TRACE(http_10 ? "HTTP/1.0" : "HTTP/1.1");
    for (const Cut& cut : kCuts) {
      SCOPED_TRACE(cut.what);
      tune_ = [&](network::LanServerOptions& o) {
        without_deadlines(o);
        if (cut.tune) cut.tune(o);
        o.before_reset = reset_once_taken;
      };
      start_server(0);
      std::unique_ptr<RawClient> reader;
      std::vector<std::unique_ptr<RawClient>> beside;
      cut.cut(http_10, reader, beside);
      ASSERT_FALSE(HasFatalFailure());
      const auto [answer, reset] = reader->read_to_end_or_reset();
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer.substr(0, 200);
      EXPECT_FALSE(whole_chunked(answer));
      EXPECT_TRUE(reset) << answer.size() << " bytes, ending "
                         << answer.substr(answer.size() - std::min<std::size_t>(answer.size(), 16));
      beside.clear();
      reader.reset();
      server_.reset();
    }
  }
}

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

// The one place of the lists is held by a reader that takes its list far
// slower than it could go (here, any pace counts as slow): a counter of
// another account that asks then gets its list whole, and the slow one is
// cut off with a reset.
TEST_F(LanCallerSharesTest, AListTakenFarSlowerThanItsShareYieldsItsPlace) {
  tune_ = [](network::LanServerOptions& o) {
    without_deadlines(o);
    o.max_registers = 1;
    o.slow_list_pace = std::numeric_limits<uint64_t>::max();
    o.slow_list_after = std::chrono::milliseconds(0);
  };
  start_server(0);
  const auto slow = stalled_list("127.0.0.5", token_of("admin", "127.0.0.5"));
  ASSERT_TRUE(slow->answer_arrives());
  // Part of its list waits for it in its file.
  ASSERT_TRUE(eventually([] { return commands::answer_spool_budget().used() > 0; }));
  const auto counter = stalled_list("127.0.0.7", token_of("casey", "127.0.0.7"));
  const auto [cut, reset] = slow->read_to_end_or_reset();
  EXPECT_TRUE(reset) << cut.size() << " bytes";
  EXPECT_TRUE(whole_chunked(counter->read_to_end()));
}

// Lists asked beyond every kind of share, with one place each: the list
// whose text fits in one piece is answered all the same, and only a longer
// one is refused, with the sentence of the share that was full.
TEST_F(LanCallerSharesTest, AListWithinOnePieceNeedsNoPlace) {
  tune_ = [](network::LanServerOptions& o) {
    without_deadlines(o);
    o.max_registers = o.max_registers_per_address = o.max_registers_per_account = 1;
  };
  start_server(0);
  const auto stalled = stalled_list("127.0.0.5", token_of("admin", "127.0.0.5"));
  ASSERT_TRUE(stalled->answer_arrives());
  struct Beyond {
    const char* share;
    std::pair<const char*, const char*> asker;
    const char* refusal;
  };
  const Beyond kBeyond[] = {
      {"the account's",
       {"admin", "127.0.0.6"},
       "This account is already receiving as many large answers as it may at once; try again when "
       "one of them has finished"},
      {"the computer's",
       {"casey", "127.0.0.5"},
       "This computer is already receiving as many large answers as it may at once; try again "
       "when one of them has finished"},
      {"the server's",
       {"casey", "127.0.0.6"},
       "The server is busy sending other large answers; try again in a moment"},
  };
  for (const Beyond& beyond : kBeyond) {
    SCOPED_TRACE(beyond.share);
    const auto [username, from] = beyond.asker;
    const std::string token = token_of(username, from);
    for (const WholeListCall& list : whole_list_calls()) {
      commands::CallContext context(path());
      const commands::CallAnswer served =
          commands::serve_call(context, commands::Door::kNetwork, list.body);
      const std::string& whole = served.body;
      const std::string answer = raw_call(server_->port(), from, list.body, token);
      SCOPED_TRACE(list.cmd + ", " + std::to_string(whole.size()) + " bytes");
      if (whole.size() <= JsonWriter::kPiece) {
        // Answered as to any counter of its role: the report an
        // administrator's alone is refused for the role, never for a place.
        if (answer.starts_with("HTTP/1.1 403 ")) continue;
        // An export with no row to list is refused as at any counter.
        const std::string status =
            "HTTP/1.1 " + std::to_string(commands::http_status(served.kind)) + " ";
        EXPECT_TRUE(answer.starts_with(status)) << answer.substr(0, 300);
        EXPECT_TRUE(answer.ends_with("\r\n\r\n" + whole));
      } else {
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 ")) << answer.substr(0, 300);
        EXPECT_TRUE(answer.ends_with(std::string("\r\n\r\n") + beyond.refusal)) << answer;
        EXPECT_NE(answer.find("\r\nRetry-After: 2\r\n"), std::string::npos);
      }
    }
  }
}

// One account holds every place of the lists, from two computers, with
// readers that take nothing: a counter of another account still gets its
// list whole, in the place of the account's oldest list, which is cut off;
// the account's others go on whole, and it cannot take the place back
// while it holds the most.
TEST_F(LanCallerSharesTest, ACounterTakesTheListPlaceOfTheAccountHoldingTheMost) {
  tune_ = [](network::LanServerOptions& o) {
    without_deadlines(o);
    o.max_registers = o.max_registers_per_account = 4;
    o.max_registers_per_address = 2;
  };
  start_server(0);
  std::vector<std::unique_ptr<RawClient>> held;
  for (const char* from : {"127.0.0.5", "127.0.0.6"}) {
    const std::string token = token_of("admin", from);
    for (int i = 0; i < 2; ++i) {
      held.push_back(stalled_list(from, token));
      ASSERT_TRUE(held.back()->answer_arrives());
    }
  }
  const auto counter = stalled_list("127.0.0.7", token_of("casey", "127.0.0.7"));
  ASSERT_TRUE(counter->answer_arrives());
  const auto [cut, reset] = held.front()->read_to_end_or_reset();
  EXPECT_TRUE(reset) << cut.size() << " bytes";
  // The account asks again: it holds three to the counter's one, and gets
  // no place while the others hold theirs.
  auto again = stalled_list("127.0.0.5", token_of("admin", "127.0.0.5"));
  const std::string refused = again->read_answer();
  EXPECT_TRUE(refused.starts_with("HTTP/1.1 503 ")) << refused.substr(0, 200);
  EXPECT_TRUE(whole_chunked(counter->read_to_end()));
  for (std::size_t i = 1; i < held.size(); ++i) {
    EXPECT_TRUE(whole_chunked(held[i]->read_to_end())) << i;
  }
}

// The lists' files fill their budget with one account's lists, or two
// accounts', whose readers take nothing: a counter of another account that
// then asks gets its list whole, and one of the account holding the most
// is cut off (with a reset) in its place, never the counter's.
TEST_F(LanCallerSharesTest, TheAccountHoldingTheMostFileBytesGivesWay) {
  page_door_.call("create_user", {{"name", "Dana"},
                                  {"username", "dana"},
                                  {"passwordCleartext", "casey-pw"},
                                  {"role", "CASHIER"}});
  commands::CallContext context(path());
  const uint64_t one_list = commands::serve_call(context, commands::Door::kNetwork,
                                                 R"({"cmd":"list_payments","args":{}})")
                                .body.size();
  ASSERT_GT(one_list, 1000000u);
  struct Filling {
    const char* name;
    std::vector<std::pair<const char*, const char*>> holders;  // who, from where
  };
  const Filling kFillings[] = {
      {"one account", {{"admin", "127.0.0.5"}, {"admin", "127.0.0.6"}}},
      {"two accounts", {{"admin", "127.0.0.5"}, {"dana", "127.0.0.6"}}},
  };
  commands::SpoolBudget& budget = commands::answer_spool_budget();
  for (const Filling& filling : kFillings) {
    SCOPED_TRACE(filling.name);
    // Room for the holders' lists and half of another.
    const uint64_t room = one_list * (2 * filling.holders.size() + 1) / 2;
    ASSERT_TRUE(budget.reserve(budget.limit() - room));
    // Given back however the case ends.
    const struct Reserved {
      commands::SpoolBudget& budget;
      uint64_t bytes;
      ~Reserved() { budget.release(bytes); }
    } reserved{budget, budget.limit() - room};
    std::vector<std::unique_ptr<RawClient>> held;
    for (const auto& [username, from] : filling.holders) {
      held.push_back(stalled_list(from, token_of(username, from)));
      ASSERT_TRUE(held.back()->answer_arrives());
    }
    // Their rows are all read into their files.
    ASSERT_TRUE(eventually(
        [&] { return budget.used() > budget.limit() - room + one_list * held.size() * 9 / 10; }));
    // The counter reads slowly too: its list waits in its file.
    const auto counter = stalled_list("127.0.0.7", token_of("casey", "127.0.0.7"));
    // A holder's list is reset while the counter's is written.
    EXPECT_TRUE(eventually([&] {
      for (auto& reader : held) {
        pollfd ended{.fd = reader->fd(), .events = POLLRDHUP};
        if (::poll(&ended, 1, 0) > 0 && (ended.revents & (POLLHUP | POLLERR)) != 0) return true;
      }
      return false;
    }));
    EXPECT_TRUE(whole_chunked(counter->read_to_end()));
    int cut = 0;
    for (auto& reader : held) {
      const auto [answer, reset] = reader->read_to_end_or_reset();
      EXPECT_TRUE(reset || whole_chunked(answer));
      cut += reset ? 1 : 0;
    }
    EXPECT_EQ(cut, 1);
    ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
    EXPECT_TRUE(eventually([&] { return budget.used() == reserved.bytes; })) << budget.used();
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
  const auto shut = gate->shut([share](std::size_t held) { return held < share; });
  const std::string kpis = R"({"cmd":"get_dashboard_kpis","args":{}})";
  for (std::size_t i = 0; i < flood_calls; ++i) {
    ASSERT_TRUE(flood[i]->send(invoke_request(port, kpis, flood_tokens[i / share])));
  }
  // Every call of the flood has been read: its share runs, held, and the
  // rest wait.
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == flood_calls; }));
  ASSERT_TRUE(eventually([&] { return gate->holds() == share; }));
  const Json input = one_shirt_order(500);
  const std::string order = Json{{"cmd", "create_order"}, {"args", {{"input", input}}}}.dump();
  for (const std::string& body : {kpis, order}) {
    ASSERT_TRUE(counter.send(invoke_request(port, body, counter_token)));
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
