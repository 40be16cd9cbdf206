// Eight client terminals create 1,000 orders each and pay every one of them
// against one server, all at once: every order gets its own number, every
// answered payment is in the database, and nothing is refused.
//
// The database lives in memory-backed /dev/shm where there is one: the test
// is about the server's concurrency, and 16,000 disk flushes would take
// minutes without telling more.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/init_database.h"
#include "db/query_value.h"
#include "lan_fixture.h"
#include "network/lan_server.h"
#include "support/doors.h"
#include "support/initialized_database.h"
#include "support/patience.h"
#include "support/temp_dir.h"

namespace qs::testing {
namespace {

constexpr int kClients = 8;
constexpr int kOrdersEach = 1000;

// The error_code overload answers false instead of throwing when /dev/shm is missing, so the
// temporary folder is used then.
std::filesystem::path fast_folder() {
  std::error_code ec;
  return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                       : std::filesystem::temp_directory_path();
}

// One call that did not answer 200, kept until the threads have ended. A status of -1 means no
// HTTP answer came at all; the text is then the client's transport error.
struct Refusal {
  int status;
  std::string content_type;
  std::string text;
};

// Members are destroyed in reverse order, so the server goes first, then the connection, and the
// folder holding the database last. Keep server_ below the members it depends on.
class LanLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = open_test_database(db_path_);
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE(db::init_database(*conn).ok());
    conn_ = std::move(conn);
    // The accounts till0 to till7 are made straight on the database before the server starts, one
    // for each client thread.
    const Doors page_door(db_path_);
    for (int c = 0; c < kClients; ++c) {
      const Json user = {{"name", "Till " + std::to_string(c)},
                         {"username", "till" + std::to_string(c)},
                         {"passwordCleartext", "till-pw"},
                         {"role", "CASHIER"}};
      ASSERT_TRUE(page_door.invoke("create_user", user).ok());
    }
    network::LanServerOptions options;
    options.address = "127.0.0.1";
    options.port = 0;
    options.api.db_path = db_path_;
    auto server = network::LanServer::start(std::move(options));
    ASSERT_TRUE(server.ok()) << server.error().text;
    server_ = std::move(server).value();
  }
  // Counts through the fixture's own connection, so the checks see what is stored and not what the
  // server answered.
  int64_t count(const std::string& sql) { return query_count(*conn_, sql); }

  TempDir dir_{fast_folder()};
  ScopedInstallValues install_values_{test_install_values()};
  std::string db_path_ = shop_database_path(dir_);
  std::optional<db::Connection> conn_;
  std::unique_ptr<network::LanServer> server_;
};

TEST_F(LanLoadTest, EightClientsCreateAndPayOrdersAtOnce) {
  // Each counter signs in first, one after the other, as the shop's do.
  std::vector<httplib::Headers> sessions;
  // Client c later uses sessions[c], so the order of sign-in matters. The list is complete before
  // any thread starts and only read afterwards, so it needs no lock.
  for (int c = 0; c < kClients; ++c) {
    PatientClient client("127.0.0.1", server_->port());
    const Json login = {
        {"cmd", "login"},
        {"args", {{"username", "till" + std::to_string(c)}, {"password", "till-pw"}}}};
    auto r = client.Post("/api/v1/invoke", login.dump(), "application/json");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    sessions.push_back(
        {{"Authorization", "Bearer " + Json::parse(r->body)["session_token"].get<std::string>()}});
  }

  // Guards the four tallies below, which all client threads write.
  std::mutex mu;
  std::vector<std::string> numbers;
  int64_t paid_cents = 0;
  int64_t payments = 0;
  std::vector<Refusal> refusals;
  // Each thread has a client of its own and sends its calls one after another; the overlap is
  // between the eight threads.
  auto run_client = [&](int c) {
    PatientClient client("127.0.0.1", server_->port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    // Returns the parsed answer on status 200; anything else is recorded as a refusal and gives
    // nullopt, so the thread carries on with its next order.
    auto call = [&](const std::string& cmd, const Json& args) -> std::optional<Json> {
      auto r = client.Post("/api/v1/invoke", sessions[c], Json{{"cmd", cmd}, {"args", args}}.dump(),
                           "application/json");
      if (r && r->status == 200) return Json::parse(r->body);
      const std::lock_guard<std::mutex> lock(mu);
      refusals.push_back(r ? Refusal{r->status, r->get_header_value("Content-Type"), r->body}
                           : Refusal{-1, "", httplib::to_string(r.error())});
      return std::nullopt;
    };
    for (int i = 0; i < kOrdersEach; ++i) {
      // The argument differs between clients and repeats every seven orders: client 3 at i = 9
      // passes 100 + 30 + 2 = 132.
      auto created = call("create_order", {{"input", one_shirt_order(100 + c * 10 + i % 7)}});
      if (!created) continue;
      // Paying exactly the total the server answered is what lets the PAID count below equal the
      // number of payments.
      const int64_t total = (*created)["grand_total_cents"];
      {
        const std::lock_guard<std::mutex> lock(mu);
        numbers.push_back((*created)["order_number"]);
      }
      // Every client sends 1 as recorded_by, whoever is signed in; the last check fails if that
      // value is stored in place of the session's cashier.
      const Json pay = {{"order_id", (*created)["order_id"]},
                        {"amount_cents", total},
                        {"payment_method", "CASH"},
                        {"recorded_by", 1}};
      if (call("record_payment", {{"input", pay}})) {
        const std::lock_guard<std::mutex> lock(mu);
        paid_cents += total;
        payments += 1;
      }
    }
  };
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) clients.emplace_back(run_client, c);
  // After the joins no thread touches the tallies, so they are read below without the lock.
  for (auto& t : clients) t.join();

  for (const Refusal& r : refusals) {
    ADD_FAILURE() << "refused with " << r.status << " (" << r.content_type << "): " << r.text;
  }
  // Sorting puts equal numbers side by side, which adjacent_find needs to detect a duplicate.
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kClients * kOrdersEach));
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
  EXPECT_EQ(count("SELECT COUNT(DISTINCT order_number) FROM orders"),
            static_cast<int64_t>(numbers.size()));
  // Together with the distinct count, this shows that no two stored orders share a number and that
  // none was stored without being answered.
  EXPECT_EQ(count("SELECT COUNT(*) FROM orders"), static_cast<int64_t>(numbers.size()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), payments);
  // SUM over no rows is NULL, so COALESCE makes an empty table count as 0.
  EXPECT_EQ(count("SELECT COALESCE(SUM(amount), 0) FROM payments"), paid_cents);
  EXPECT_EQ(count("SELECT COUNT(*) FROM orders WHERE payment_status = 'PAID'"), payments);
  // Each order was paid by the cashier whose session sent it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM payments p JOIN orders o ON o.id = p.order_id "
                  "WHERE p.recorded_by <> o.created_by OR o.created_by = 1"),
            0);
}

}  // namespace
}  // namespace qs::testing
