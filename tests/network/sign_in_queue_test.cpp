// The order in which waiting sign-ins get the sign-in threads.
#include "network/sign_in_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>

namespace qs::network {
namespace {

// While the one thread checks a password, strangers' sign-ins and a
// counter's arrive: the counter's goes first, then the strangers' in the
// order they came.
TEST(SignInQueue, ACountersSignInGoesAheadOfTheStrangersWaiting) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> began;
  std::mutex mu;
  std::string order;
  {
    SignInQueue queue(1);
    queue.post(false, [&] {
      began.set_value();
      released.wait();
    });
    began.get_future().wait();
    const auto sign_in = [&](char who) {
      return [&, who] {
        const std::lock_guard<std::mutex> lock(mu);
        order += who;
      };
    };
    queue.post(false, sign_in('a'));
    queue.post(false, sign_in('b'));
    queue.post(true, sign_in('C'));
    queue.post(false, sign_in('d'));
    queue.post(true, sign_in('E'));
    release.set_value();
  }  // runs what is queued, then ends
  EXPECT_EQ(order, "CEabd");
}

}  // namespace
}  // namespace qs::network
