/*
 * Sends single requests through send_http and checks that each ends either in a status and body or
 * in an error text naming the address. A FakeGoogle plays the good, failing, dropped and silent
 * servers through queued answers; the last two tests need no server at all.
 */
#include "gdrive/http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fake_google.h"

namespace qs::gdrive {
namespace {

using testing::CannedAnswer;
using testing::FakeGoogle;
using testing::patient_limits;

TEST(HttpClientTest, SendsMethodHeadersAndBodyAsGiven) {
  FakeGoogle google;
  google.queue("POST /token", CannedAnswer::status_with(200, R"({"ok":true})"));
  // The length is given because the text has a zero byte in it: a, zero, b, CR and LF make 5.
  // Without it the string would end after the a, and a client that cuts bodies at a zero byte
  // would pass unnoticed.
  const std::string body("a\0b\r\n", 5);
  auto answer = send_http({HttpRequest::Method::kPost,
                           google.base_url() + "/token",
                           {"Authorization: Bearer t", "Content-Type: application/octet-stream"},
                           body},
                          patient_limits());
  ASSERT_TRUE(answer.ok()) << answer.error().text;
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, R"({"ok":true})");
  const auto requests = google.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].authorization, "Bearer t");
  EXPECT_EQ(requests[0].content_type, "application/octet-stream");
  EXPECT_EQ(requests[0].body, body);
}

TEST(HttpClientTest, FailuresNameTheAddressWithoutItsQuery) {
  FakeGoogle google;
  // Both answers wait on one route and are used in order: the first call gets the 500, the second
  // the broken transfer.
  google.queue("GET /drive/v3/files", CannedAnswer::status_with(500, "oops"));
  google.queue("GET /drive/v3/files", CannedAnswer::drop());
  const std::string url = google.base_url() + "/drive/v3/files?q=secret";

  auto server_error = send_http({HttpRequest::Method::kGet, url, {}, {}}, patient_limits());
  ASSERT_FALSE(server_error.ok());
  EXPECT_EQ(server_error.error().text,
            "HTTP status 500 from " + google.base_url() + "/drive/v3/files");

  // The fake announces 1000 bytes and closes without sending them, so the headers arrive and only
  // the missing body shows the failure.
  auto dropped = send_http({HttpRequest::Method::kGet, url, {}, {}}, patient_limits());
  ASSERT_FALSE(dropped.ok());
  EXPECT_TRUE(dropped.error().text.starts_with("request to " + google.base_url() +
                                               "/drive/v3/files failed: "))
      << dropped.error().text;
  // The end of the message is not compared exactly, so the whole text is searched to show that the
  // query does not appear there either.
  EXPECT_EQ(dropped.error().text.find("secret"), std::string::npos);
}

// Uses stall_limits() to end the call after a second without data; patient_limits() would wait the
// full kPatience. The fake's destructor then releases the request it still holds.
TEST(HttpClientTest, AServerThatNeverAnswersEndsInAnError) {
  FakeGoogle google;
  google.queue("GET /oauth2/v3/userinfo", CannedAnswer::hang());
  auto answer =
      send_http({HttpRequest::Method::kGet, google.base_url() + "/oauth2/v3/userinfo", {}, {}},
                testing::stall_limits());
  ASSERT_FALSE(answer.ok());
  EXPECT_TRUE(answer.error().text.starts_with("request to " + google.base_url() +
                                              "/oauth2/v3/userinfo failed: Operation too slow"))
      << answer.error().text;
}

TEST(HttpClientTest, NoServerOnThePortEndsInAnError) {
  // A port that was just free: bind, read its number, close.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port is left at zero, so bind() picks a free one and getsockname() writes its number back
  // into addr, in network byte order.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ::close(sock);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/token";
  auto answer = send_http({HttpRequest::Method::kGet, url, {}, {}}, patient_limits());
  ASSERT_FALSE(answer.ok());
  EXPECT_TRUE(answer.error().text.starts_with("request to " + url + " failed: "))
      << answer.error().text;
}

// A scheme other than the two must end in the usual request error and not in the contents of a
// local file.
TEST(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
  auto answer =
      send_http({HttpRequest::Method::kGet, "file:///etc/passwd", {}, {}}, patient_limits());
  ASSERT_FALSE(answer.ok());
  EXPECT_TRUE(answer.error().text.starts_with("request to file:///etc/passwd failed: "))
      << answer.error().text;
}

}  // namespace
}  // namespace qs::gdrive
