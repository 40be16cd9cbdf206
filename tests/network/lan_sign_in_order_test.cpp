// The order in which the real server runs sign-ins that wait for its
// sign-in thread: one from an address that signed in before goes ahead of
// the strangers' waiting before it.
#include <poll.h>

#include <memory>
#include <string>
#include <vector>

#include "raw_client.h"
#include "support/held_reads_vfs.h"

namespace qs::testing {
namespace {

std::string sign_in_request(uint16_t port, const std::string& body) {
  return invoke_head(port, body.size()) + body;
}

}  // namespace

// The one sign-in thread is held inside a stranger's sign-in (its read of
// the accounts waits) while seven more strangers' sign-ins queue, then the
// counter's, from the address it signed in from before. Once the thread
// goes on, the counter is answered right after the stranger that held it,
// before every stranger that waited before it.
TEST_F(LanServerTest, ACountersSignInGoesAheadOfTheStrangersWaiting) {
  HeldReadsVfs reads;
  tune_ = [](network::LanServerOptions& o) { o.sign_in_threads = 1; };
  start_server(0);
  const uint16_t port = server_->port();
  ASSERT_FALSE(admin_token_from(port, "127.0.0.5").empty());
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));

  const std::string wrong = R"({"cmd":"login","args":{"username":"nobody","password":"x"}})";
  std::vector<std::unique_ptr<RawClient>> clients;  // the strangers, then the counter
  reads.hold();
  for (int i = 0; i < 8; ++i) {
    const std::string from = "127.0.0." + std::to_string(20 + i);
    clients.push_back(std::make_unique<RawClient>(port, from.c_str()));
    ASSERT_TRUE(clients.back()->send(sign_in_request(port, wrong)));
    // The first holds the thread; the others wait for it.
    if (i == 0) {
      ASSERT_TRUE(reads.waiting(1));
    }
  }
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 8; }));
  clients.push_back(std::make_unique<RawClient>(port, "127.0.0.5"));
  ASSERT_TRUE(clients.back()->send(sign_in_request(port, admin_sign_in())));
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 9; }));
  reads.release();

  // The clients in the order their answers arrive.
  std::vector<std::size_t> order;
  std::vector<std::string> answers(clients.size());
  while (order.size() < clients.size()) {
    std::vector<pollfd> ready;
    for (const auto& c : clients) ready.push_back({.fd = c->fd(), .events = POLLIN});
    ASSERT_GT(::poll(ready.data(), ready.size(), static_cast<int>(kPatience.count() * 1000)), 0);
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if ((ready[i].revents & POLLIN) == 0 || !answers[i].empty()) continue;
      answers[i] = clients[i]->read_answer();
      order.push_back(i);
    }
  }
  const std::size_t counter = clients.size() - 1;
  EXPECT_TRUE(answers[counter].starts_with("HTTP/1.1 200 ")) << answers[counter];
  for (std::size_t i = 0; i < counter; ++i) {
    EXPECT_TRUE(answers[i].starts_with("HTTP/1.1 500 ")) << i << ": " << answers[i];
  }
  // The stranger that held the thread, then the counter.
  ASSERT_EQ(order.size(), clients.size());
  EXPECT_EQ(order[0], 0u);
  EXPECT_EQ(order[1], counter);
  // The server stops before the reads' VFS goes.
  server_.reset();
}

}  // namespace qs::testing
