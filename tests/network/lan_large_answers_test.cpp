// Whole registers answered side by side: a device that reads slowly gets
// its whole answer however long it takes, beside others taking theirs.
// (Clients that take nothing of theirs: lan_whole_lists_test.cpp.)
#include <future>
#include <vector>

#include "raw_client.h"
#include "seeded_payments.h"

namespace qs::testing {
namespace {

// About 1.2 MB of register: six seconds for a device reading 200 KB a
// second, three times the deadline the tests give the server.
constexpr int kPayments = 1900;
constexpr std::size_t kSlowReader = 200 * 1000;
constexpr auto kNoProgressDeadline = std::chrono::seconds(2);

class LanLargeAnswersTest : public LanServerTest {
 protected:
  void SetUp() override {
    tune_ = [](network::LanServerOptions& o) { o.write_deadline = kNoProgressDeadline; };
    LanServerTest::SetUp();
    exec(seeded_order_sql());
    exec(seeded_payments_sql(kPayments));
    token_ = sign_in("admin", std::string(kInitialAdminPassword));
  }

  // The register asked for on a connection that closes after its answer.
  std::string register_request() const {
    return closing(invoke_request(server_->port(), R"({"cmd":"list_payments","args":{}})", token_));
  }

  // `n` readers taking the register at full speed, each on a connection
  // of its own: their answers' texts.
  std::vector<std::future<std::string>> full_speed_readers(int n) {
    std::vector<std::future<std::string>> readers;
    for (int i = 0; i < n; ++i) {
      readers.push_back(std::async(std::launch::async, [this] {
        RawClient reader(server_->port());
        reader.send(register_request());
        return reader.read_to_end();
      }));
    }
    return readers;
  }

  std::string token_;
};

}  // namespace

// A reader taking 200 KB a second needs three times the server's deadline
// for the register; since it keeps taking, it gets all of it, while two
// readers at full speed get theirs beside it.
TEST_F(LanLargeAnswersTest, ASlowReaderGetsTheWholeRegisterBesideOthers) {
  RawClient slow(server_->port(), "127.0.0.1", 16 * 1024);
  ASSERT_TRUE(slow.send(register_request()));
  auto slow_answer =
      std::async(std::launch::async, [&] { return slow.read_to_end_at(kSlowReader); });
  auto others = full_speed_readers(2);
  const std::string slow_text = slow_answer.get();
  for (auto& other : others) {
    const std::string text = other.get();
    EXPECT_TRUE(whole_chunked(text)) << text.substr(0, 200);
    // However the client's pace cut the answer into chunks.
    EXPECT_TRUE(unchunked_body(text) == unchunked_body(slow_text));
  }
  EXPECT_TRUE(whole_chunked(slow_text)) << slow_text.size() << " bytes";
  EXPECT_GT(slow_text.size(), 1000 * 1000u);
}

}  // namespace qs::testing
