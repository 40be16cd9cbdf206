// The tests' client waits for an answer as long as a loaded machine may take
// to give it: here the server takes longer than an HTTP library's default
// read deadline of a few seconds.
#include <atomic>
#include <thread>

#include "lan_fixture.h"

namespace qs::testing {
namespace {

TEST_F(LanServerTest, TheClientWaitsForAnAnswerSlowerThanALibraryDefault) {
  std::atomic<bool> slow{false};
  tune_ = [this, &slow](network::LanServerOptions& o) {
    o.api.now = [this, &slow] {
      // Stands for a machine too busy to answer for a while.
      if (slow.exchange(false)) std::this_thread::sleep_for(std::chrono::seconds(6));
      return now_.load();
    };
  };
  start_server(0);
  slow = true;
  EXPECT_FALSE(sign_in("admin", std::string(kInitialAdminPassword)).empty());
  EXPECT_FALSE(slow);
}

}  // namespace
}  // namespace qs::testing
