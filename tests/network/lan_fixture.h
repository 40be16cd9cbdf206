// A LAN server on 127.0.0.1 (a port the system picks) over a fresh shop
// database, and an HTTP client that calls it as a client terminal would.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "network/lan_server.h"
#include "support/call_gate.h"
#include "support/doors.h"
#include "support/initialized_database.h"
#include "support/order_input.h"
#include "support/patience.h"
#include "support/roomy_disk.h"

namespace qs::testing {

using Json = nlohmann::json;

struct HttpAnswer {
  int status = 0;
  std::string body;
  httplib::Headers headers;
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string("<none>") : it->second;
  }
};

class LanServerTest : public InitializedDatabaseTest {
 protected:
  void SetUp() override {
    InitializedDatabaseTest::SetUp();
    start_server(0);
  }
  // Starts the server on `port` (0: any) and a client for it.
  void start_server(uint16_t port) {
    network::LanServerOptions options;
    options.address = "127.0.0.1";
    options.port = port;
    options.api.db_path = path();
    options.api.now = [this] { return now_.load(); };
    if (tune_) tune_(options);
    auto server = network::LanServer::start(std::move(options));
    ASSERT_TRUE(server.ok()) << server.error().text;
    server_ = std::move(server).value();
    client_ = std::make_unique<PatientClient>("127.0.0.1", server_->port());
  }

  static HttpAnswer answer_of(const httplib::Result& r) {
    if (!r) return {-1, httplib::to_string(r.error()), {}};
    return {r->status, r->body, r->headers};
  }
  HttpAnswer post(const std::string& body, const httplib::Headers& headers = {},
                  const char* type = "application/json") {
    return answer_of(client_->Post("/api/v1/invoke", headers, body, type));
  }
  // One invoke; `token` empty: no session.
  HttpAnswer call(const std::string& cmd, const Json& args = nullptr,
                  const std::string& token = {}) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    Json body = {{"cmd", cmd}};
    if (!args.is_null()) body["args"] = args;
    return post(body.dump(), headers);
  }
  // Signs in over the network; returns the session token ("" on failure).
  std::string sign_in(const std::string& username, const std::string& password) {
    HttpAnswer a = call("login", {{"username", username}, {"password", password}});
    EXPECT_EQ(a.status, 200) << a.body;
    if (a.status != 200) return {};
    return Json::parse(a.body).value("session_token", "");
  }
  // A cashier "casey" with the password "casey-pw"; returns its id.
  int64_t add_cashier() {
    page_door_.call("create_user", {{"name", "Casey"},
                                    {"username", "casey"},
                                    {"passwordCleartext", "casey-pw"},
                                    {"role", "CASHIER"}});
    return count("SELECT id FROM users WHERE username = 'casey'");
  }

  // An administrator "ada" with the password "ada-pw"; returns her id.
  int64_t add_ada() {
    page_door_.call(
        "create_user",
        {{"name", "Ada"}, {"username", "ada"}, {"passwordCleartext", "ada-pw"}, {"role", "ADMIN"}});
    return count("SELECT id FROM users WHERE username = 'ada'");
  }
  // The page's update_user arguments that give account `id` ("Ada") this
  // role and active flag.
  static Json ada_update(int64_t id, const char* role, bool active) {
    return Json{{"id", id},         {"name", "Ada"}, {"mobile", nullptr},
                {"email", nullptr}, {"role", role},  {"isActive", active}};
  }

  // Makes the servers started from here on read their clock through `gate`,
  // which can then hold a call at its session check.
  void read_the_clock_through(std::shared_ptr<CallGate> gate) {
    tune_ = [this, gate](network::LanServerOptions& o) {
      o.api.now = [this, gate] {
        gate->pass();
        return now_.load();
      };
    };
  }

  // Restores a copy of the shop as it stands, as the page's restore does.
  void restore_copy_of_the_shop() {
    const std::string copy = path() + ".copy";
    exec("VACUUM INTO '" + copy + "'");
    page_door_.call("restore_from_file_path", {{"filePath", copy}});
  }

  // Whole lists are written to files on a disk with room, whatever the
  // machine's disk has free; declared first, it outlives the server.
  const RoomyDisk roomy_disk_;
  // Arranges the database through the page door.
  const Doors page_door_{path()};
  // Changes the options of the servers started from here on.
  std::function<void(network::LanServerOptions&)> tune_;
  // The sessions' and the throttle's clock, moved on by the tests.
  std::atomic<std::chrono::steady_clock::time_point> now_{std::chrono::steady_clock::now()};
  std::unique_ptr<network::LanServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace qs::testing
