// What a whole register's answer costs the LAN server on a seeded shop: a
// small part of its text, its rows being written as they are read, whether
// the client reads it all, stops reading or leaves; and the text a client
// receives is the register's JSON, byte for byte.
//
// Memory is the heap this program holds through operator new (heap_count.h),
// server and client alike: the client here keeps only counts.
#include <memory>

#include "answer_memory/heap_count.h"
#include "commands/door.h"
#include "db/database.h"
#include "network/lan_fixture.h"
#include "network/raw_client.h"
#include "shop_database.h"
#include "support/patience.h"

namespace qs::testing {
namespace {

// About 7,700 payments: a register of about 2.6 MB.
constexpr int64_t kOrders = 10000;

const std::string kRegister = R"({"cmd":"list_payments","args":{}})";

std::string request(uint16_t port, const std::string& token, const char* version) {
  return "POST /api/v1/invoke " + std::string(version) +
         "\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\nConnection: close\r\nAuthorization: Bearer " +
         token + "\r\nContent-Length: " + std::to_string(kRegister.size()) + "\r\n\r\n" + kRegister;
}

// The body of a chunked answer's text.
std::string unchunked(std::string_view chunks) {
  std::string body;
  for (;;) {
    const auto line_end = chunks.find("\r\n");
    if (line_end == std::string_view::npos) return body + "<cut off>";
    const std::size_t size = std::stoul(std::string(chunks.substr(0, line_end)), nullptr, 16);
    if (size == 0) return chunks.substr(line_end) == "\r\n\r\n" ? body : body + "<trailing>";
    body += chunks.substr(line_end + 2, size);
    chunks.remove_prefix(line_end + 2 + size + 2);
  }
}

class RegisterMemoryTest : public LanServerTest {
 protected:
  void SetUp() override {
    LanServerTest::SetUp();
    {
      auto conn = db::Connection::open(path());
      ASSERT_TRUE(conn.ok());
      bench::seed(*conn, bench::ShopSize{.orders = kOrders});
    }
    token_ = sign_in("admin", std::string(kInitialAdminPassword));
    // The register's text as the network door writes it.
    commands::CallContext context(path());
    expected_ = commands::serve_call(context, commands::Door::kNetwork, kRegister).body;
    ASSERT_GT(expected_.size(), 2u << 20);
  }

  // What the server may hold: a small part of the answer.
  int64_t a_part() const { return static_cast<int64_t>(expected_.size() / 4); }

  std::string token_;
  std::string expected_;
};

}  // namespace

// A client that reads the whole register, and one that stops reading after
// its first piece: the server holds a piece of the text, never the rows nor
// the text whole.
TEST_F(RegisterMemoryTest, AWholeRegisterTakesAPieceOfItsText) {
  const uint16_t port = server_->port();
  {
    const int64_t before = heap_live_bytes();
    reset_heap_peak();
    RawClient reader(port);
    reader.send(request(port, token_, "HTTP/1.1"));
    EXPECT_GT(reader.count_to_end(), expected_.size());
    EXPECT_LT(heap_peak_bytes() - before, a_part()) << "answer " << expected_.size();
  }
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
  const int64_t before = heap_live_bytes();
  reset_heap_peak();
  // Its small receive buffer leaves most of the answer on the server's
  // side, where the server waits for room.
  auto stopped = std::make_unique<RawClient>(port, "127.0.0.1", 16 * 1024);
  stopped->send(request(port, token_, "HTTP/1.1"));
  EXPECT_TRUE(stopped->received_some());
  EXPECT_EQ(server_->calls_in_progress(), 1u);
  EXPECT_LT(heap_peak_bytes() - before, a_part());
  // Once it leaves, the call stops.
  stopped.reset();
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
  EXPECT_LT(heap_live_bytes() - before, a_part());
}

// The register written as it is made reaches the client as the network
// door's JSON text, byte for byte: chunked over HTTP/1.1, and up to the
// connection's end over HTTP/1.0.
TEST_F(RegisterMemoryTest, AStreamedRegisterIsTheCommandsJson) {
  const uint16_t port = server_->port();
  for (const char* version : {"HTTP/1.1", "HTTP/1.0"}) {
    SCOPED_TRACE(version);
    RawClient client(port);
    client.send(request(port, token_, version));
    const std::string answer = client.read_to_end();
    const auto head_end = answer.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos);
    const std::string head = answer.substr(0, head_end + 4);
    const std::string_view body = std::string_view(answer).substr(head_end + 4);
    EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
    EXPECT_NE(head.find("Content-Type: application/json\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Connection: close\r\n"), std::string::npos) << head;
    if (std::string_view(version) == "HTTP/1.1") {
      EXPECT_NE(head.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << head;
      EXPECT_TRUE(unchunked(body) == expected_);
    } else {
      EXPECT_EQ(head.find("Transfer-Encoding"), std::string::npos) << head;
      EXPECT_TRUE(body == expected_);
    }
  }
  // A keep-alive client reads it through its HTTP library and calls again.
  const HttpAnswer first = call("list_payments", Json::object(), token_);
  EXPECT_EQ(first.status, 200);
  EXPECT_TRUE(first.body == expected_);
  EXPECT_EQ(call("get_time_slots", nullptr, token_).status, 200);
}

}  // namespace qs::testing
