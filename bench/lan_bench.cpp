// The LAN server under load, on loopback:
//   1. invoke requests per second of a light command (get_app_version, with
//      a session token) over 16 keep-alive connections, beside a bare
//      cpp-httplib handler that answers the same JSON on the same route;
//   2. create_order latency with eight client terminals sending orders at
//      once (median and 99th percentile), beside one terminal alone.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "commands/invoke.h"
#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "network/lan_server.h"
#include "timing.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr int kConnections = 16;
constexpr auto kRunFor = std::chrono::seconds(3);
constexpr int kTerminals = 8;
constexpr int kOrdersEach = 250;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "lan_bench: %s\n", what.c_str());
  std::exit(1);
}

// Requests per second that `connections` clients, each on its own
// keep-alive connection, get answered with 200 in `kRunFor`.
double requests_per_second(uint16_t port, const httplib::Headers& headers,
                           const std::string& body) {
  std::atomic<bool> go{false};
  std::atomic<bool> stop{false};
  std::atomic<int64_t> answered{0};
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
        if (!r || r->status != 200) fail("a benchmark request was refused");
        ++mine;
      }
      answered += mine;
    });
  }
  const auto started = Clock::now();
  go = true;
  std::this_thread::sleep_for(kRunFor);
  stop = true;
  for (auto& t : clients) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  return static_cast<double>(answered) / seconds;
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

Json order_input(int64_t price) {
  return {{"customer_id", 1},
          {"order_date", "2026-03-01"},
          {"priority", "NORMAL"},
          {"pickup_required", false},
          {"delivery_required", false},
          {"discount_value", 0},
          {"delivery_charge_cents", 0},
          {"items", Json::array({{{"item_name", "Shirt"},
                                  {"service_name", "Wash"},
                                  {"quantity", 1},
                                  {"unit_price_cents", price}}})},
          {"created_by", 1}};
}

struct OrderRun {
  std::vector<double> ms;  // the latency of every answered create_order
  int refused = 0;
  std::string last_refusal;
};

// Each of `terminals` clients creates kOrdersEach orders.
OrderRun order_latencies(uint16_t port, const std::string& token, int terminals) {
  std::mutex mu;
  OrderRun run;
  std::vector<std::thread> clients;
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  for (int c = 0; c < terminals; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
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

}  // namespace

int main() {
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

  qs::network::LanServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.api.db_path = db_path;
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
  const double ours = requests_per_second(port, {{"Authorization", "Bearer " + token}}, light);
  const double theirs = requests_per_second(static_cast<uint16_t>(bare_port), {}, light);
  bare.stop();
  bare_thread.join();
  std::printf("invoke get_app_version, %d keep-alive connections, %lld s each\n", kConnections,
              static_cast<long long>(kRunFor.count()));
  std::printf("  LAN server        %10.0f requests/s\n", ours);
  std::printf("  bare cpp-httplib  %10.0f requests/s\n", theirs);
  std::printf("  ratio             %10.2f\n", ours / theirs);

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
  return 0;
}
