// The page's start, stop and status commands of the LAN server.
#include <gtest/gtest.h>

#include "support/doors.h"

namespace qs::commands {
namespace {

using qs::testing::DoorAnswer;
using qs::testing::Doors;

// Port 1 stands for a port another program holds.
class RecordingServer : public ServerControl {
 public:
  // An earlier failure is cleared first, so start_failure() tells only of the latest start. A
  // refused start also leaves the server down even if it was running before, as when port 1
  // follows port 0 below.
  Status start(uint16_t port) override {
    calls.push_back("start " + std::to_string(port));
    up = port != 1;
    failure.reset();
    if (!up) failure = "Cannot listen on 0.0.0.0:1: Address already in use";
    return up ? Status::Ok() : Status(Error{*failure});
  }
  // Stopping clears the failure as well as the running flag, so the failure query answers null
  // after a stop.
  void stop() override {
    calls.push_back("stop");
    up = false;
    failure.reset();
  }
  bool running() const override { return up; }
  std::optional<std::string> start_failure() const override { return failure; }
  // Holds the start and stop calls in order; the two queries leave no entry.
  std::vector<std::string> calls;
  bool up = false;
  std::optional<std::string> failure;
};

TEST(NetworkRowsTest, StartStopAndStatus) {
  RecordingServer server;
  Doors doors;
  doors.set_server(&server);
  // The rows share one server and run in order, so a status or failure row shows what the rows
  // above it left. Moving a row changes the replies to expect.
  const struct {
    const char* name;
    const char* args;
    const char* reply;
  } cases[] = {
      {"get_network_server_status", "", "ok: false"},
      {"start_network_server", "{}", "ok: null"},
      {"start_network_server", R"({"port":null})", "ok: null"},
      {"start_network_server", R"({"port":8080})", "ok: null"},
      {"start_network_server", R"({"port":0})", "ok: null"},
      {"get_network_server_status", "{}", "ok: true"},
      {"get_network_server_failure", "{}", "ok: null"},
      {"start_network_server", R"({"port":1})",
       "rejected: Cannot listen on 0.0.0.0:1: Address already in use"},
      {"get_network_server_status", "{}", "ok: false"},
      {"get_network_server_failure", "{}",
       R"(ok: "Cannot listen on 0.0.0.0:1: Address already in use")"},
      {"start_network_server", R"({"port":0})", "ok: null"},
      {"get_network_server_failure", "{}", "ok: null"},
      {"get_network_server_status", "{}", "ok: true"},
      {"start_network_server", R"({"port":70000})",
       "rejected: invalid args `port` for command `start_network_server`: invalid value: integer "
       "`70000`, expected u16"},
      {"start_network_server", R"({"port":"7890"})",
       "rejected: invalid args `port` for command `start_network_server`: invalid type: string "
       "\"7890\", expected u16"},
      {"stop_network_server", "{}", "ok: null"},
      {"stop_network_server", "{}", "ok: null"},
      {"get_network_server_status", "{}", "ok: false"},
      {"get_network_server_failure", "{}", "ok: null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(doors.invoke_text(c.name, c.args).line(), c.reply) << c.name << c.args;
  }
  // A missing or null port reaches the server as 7890, while 0 is passed on as 0. Ports 70000 and
  // "7890" leave no entry, because their arguments are refused before the server is called. The
  // second stop is passed on although the server is already down.
  EXPECT_EQ(server.calls,
            (std::vector<std::string>{"start 7890", "start 7890", "start 8080", "start 0",
                                      "start 1", "start 0", "stop", "stop"}));
}

TEST(NetworkRowsTest, WithoutAServerAndOverTheNetwork) {
  const Doors none;
  EXPECT_EQ(none.invoke_text("start_network_server", "{}").line(),
            "rejected: The local network server is not available in this program");
  // Only a start needs a server: without one, a stop still succeeds, the status is false and the
  // failure is null.
  EXPECT_EQ(none.invoke_text("stop_network_server", "{}").line(), "ok: null");
  EXPECT_EQ(none.invoke_text("get_network_server_status", "{}").line(), "ok: false");
  EXPECT_EQ(none.invoke_text("get_network_server_failure", "{}").line(), "ok: null");
  for (const char* name : {"start_network_server", "stop_network_server",
                           "get_network_server_status", "get_network_server_failure"}) {
    // Over the network these commands are refused by name, with a text that differs from the one
    // for a missing server.
    const DoorAnswer net = none.net_text(name, "{}");
    EXPECT_EQ(net.status, 400);
    EXPECT_EQ(net.body,
              std::string("Command ") + name + " is not exposed over local network server");
  }
}

}  // namespace
}  // namespace qs::commands
