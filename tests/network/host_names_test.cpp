// Which Host header values name this machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

#include "network/host_names.h"

namespace qs::network {
namespace {

TEST(HostOfHeader, TakesTheNameBeforeThePort) {
  // An empty `host` means the header is refused. Names come out in lower case and IPv6 addresses
  // without their brackets; a bracket left open, or followed by anything but a port, is refused. A
  // colon with no digits after it still passes.
  const struct {
    const char* header;
    const char* host;
  } cases[] = {
      {"192.168.1.20:7890", "192.168.1.20"},
      {"LocalHost:80", "localhost"},
      {"shop-pc", "shop-pc"},
      {"[::1]:7890", "::1"},
      {"[FE80::1]", "fe80::1"},
      {"[::1", ""},
      {"[::1]x", ""},
      {"", ""},
      // What follows the host must be a port: anything else names another host.
      {"127.0.0.1:7890.evil", ""},
      {"127.0.0.1:7890:1", ""},
      {"localhost:evil", ""},
      {"[::1]:80x", ""},
      {"127.0.0.1:1234567", ""},
      {"127.0.0.1:", "127.0.0.1"},
  };
  for (const auto& c : cases) EXPECT_EQ(host_of_header(c.header), c.host) << c.header;
}

TEST(OwnHostNames, AcceptsThisMachineOnly) {
  OwnHostNames names;
  // One byte less than the zeroed array is offered, so the name stays terminated even if it is cut
  // short.
  std::array<char, 256> host{};
  ASSERT_EQ(gethostname(host.data(), host.size() - 1), 0);
  for (const std::string& ours :
       {std::string("localhost:7890"), std::string("127.0.0.1:7890"), std::string("127.0.0.1"),
        std::string(host.data()) + ":7890", std::string(host.data()) + ".local:7890"}) {
    EXPECT_TRUE(names.accepts(ours)) << ours;
  }
  for (const char* foreign :
       {"evil.example:7890", "shop.attacker.test", "8.8.8.8:7890", "",
        "localhost.evil.example:7890", "127.0.0.1:7890.evil", "localhost:7890@evil.example"}) {
    EXPECT_FALSE(names.accepts(foreign)) << foreign;
  }
}

}  // namespace
}  // namespace qs::network
