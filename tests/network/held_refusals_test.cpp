// The refused connections that the LAN server holds a while before their
// reset, on loopback sockets.
#include "network/held_refusals.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "support/patience.h"

namespace qs::network {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

// A listening socket on loopback, and the connections made to it: the
// client's end and the accepted end.
class Connections {
 public:
  Connections() : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in any{.sin_family = AF_INET};
    ::inet_pton(AF_INET, "127.0.0.1", &any.sin_addr);
    EXPECT_EQ(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    EXPECT_EQ(::listen(listener_.get(), 16), 0);
    socklen_t size = sizeof address_;
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address_), &size);
  }

  // A new connection's accepted end; its client's end stays here.
  UniqueFd open() {
    clients_.emplace_back(::socket(AF_INET, SOCK_STREAM, 0));
    EXPECT_EQ(
        ::connect(clients_.back().get(), reinterpret_cast<sockaddr*>(&address_), sizeof address_),
        0);
    return UniqueFd(::accept(listener_.get(), nullptr, nullptr));
  }

  // True when the server's end of client `i` was reset (within kPatience);
  // `wait` false looks only at what has arrived already.
  bool reset(std::size_t i, bool wait = true) {
    pollfd ready{.fd = clients_[i].get(), .events = POLLIN};
    const int ms = wait ? static_cast<int>(milliseconds(testing::kPatience).count()) : 0;
    if (::poll(&ready, 1, ms) <= 0) return false;
    char c;
    return ::recv(clients_[i].get(), &c, 1, MSG_DONTWAIT) < 0 && errno == ECONNRESET;
  }

 private:
  UniqueFd listener_;
  sockaddr_in address_{};
  std::vector<UniqueFd> clients_;
};

TEST(HeldRefusalsTest, EachRefusalIsResetOnceItsHoldHasPassed) {
  Connections c;
  HeldRefusals refusals(8, milliseconds(20));
  for (int i = 0; i < 3; ++i) refusals.refuse(c.open());
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(c.reset(i)) << i;
  // Held again after the thread had nothing to do.
  refusals.refuse(c.open());
  EXPECT_TRUE(c.reset(3));
  EXPECT_EQ(refusals.held(), 0u);
}

// Beyond its room a refusal is reset at once, while those held stay open
// until their hold ends, or all at once when the server stops or the holder
// goes.
TEST(HeldRefusalsTest, BeyondItsRoomARefusalIsResetAtOnceAndTheHeldOnesOnAStop) {
  Connections c;
  auto refusals = std::make_unique<HeldRefusals>(2, hours(1));
  for (int i = 0; i < 3; ++i) refusals->refuse(c.open());
  EXPECT_TRUE(c.reset(2));
  EXPECT_EQ(refusals->held(), 2u);
  EXPECT_FALSE(c.reset(0, false));
  EXPECT_FALSE(c.reset(1, false));
  refusals->reset_all();
  EXPECT_TRUE(c.reset(0));
  EXPECT_TRUE(c.reset(1));
  EXPECT_EQ(refusals->held(), 0u);

  refusals->refuse(c.open());
  EXPECT_FALSE(c.reset(3, false));
  refusals.reset();
  EXPECT_TRUE(c.reset(3));
}

}  // namespace
}  // namespace qs::network
