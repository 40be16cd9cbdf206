// A client that speaks raw HTTP to the LAN server over a loopback socket,
// from a local address of its choice, where a client library would hide what
// a test checks (a body that breaks off, a head sent byte by byte, an answer
// never read); and the requests the tests send with it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "lan_fixture.h"
#include "support/patience.h"

namespace qs::testing {

// A client socket on loopback, from the local address `from`; a
// `receive_buffer` above 0 shrinks its receive buffer to about that many
// bytes, so that answers it does not read soon fill the server's side.
class RawClient {
 public:
  explicit RawClient(uint16_t port, const char* from = "127.0.0.1", int receive_buffer = 0)
      : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (receive_buffer > 0) {
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    // A safety net against a hang, not a measure: every read here ends
    // long before it.
    timeval limit{.tv_sec = kPatience.count(), .tv_usec = 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in local{.sin_family = AF_INET};
    ::inet_pton(AF_INET, from, &local.sin_addr);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << from;
    sockaddr_in server{.sin_family = AF_INET, .sin_port = htons(port)};
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // The socket, for polling several clients at once.
  int fd() const { return fd_; }
  // False once the server has closed the connection.
  bool send(std::string_view bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  void end_sending() { ::shutdown(fd_, SHUT_WR); }
  // Sends `request` again and again, as long as the socket takes it at once
  // and at most `times` times: requests piled up unread. Returns how many
  // went whole.
  int send_while_taken(std::string_view request, int times) {
    int sent = 0;
    for (std::size_t at = 0; sent < times;) {
      const ssize_t n =
          ::send(fd_, request.data() + at, request.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) return sent;
      at += static_cast<std::size_t>(n);
      if (at == request.size()) {
        at = 0;
        ++sent;
      }
    }
    return sent;
  }
  // True when the server closes the connection (within kPatience), sending
  // nothing.
  bool closes() {
    pollfd ready{.fd = fd_, .events = POLLIN};
    if (::poll(&ready, 1, patience_ms()) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_DONTWAIT) == 0;
  }
  // True when the server ends the connection (a close or a reset, within
  // kPatience), sending nothing.
  bool refuses() {
    pollfd ready{.fd = fd_, .events = POLLIN};
    if (::poll(&ready, 1, patience_ms()) <= 0) return false;
    char c;
    const ssize_t got = ::recv(fd_, &c, 1, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno == ECONNRESET);
  }
  // True when the server has neither sent anything nor ended the
  // connection so far (looked at once, without waiting).
  bool untouched() {
    pollfd ready{.fd = fd_, .events = POLLIN};
    return ::poll(&ready, 1, 0) == 0;
  }
  // Everything the server sends until it closes the connection.
  std::string read_to_end() {
    std::string all;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return all;
      all.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Everything the server sends until it ends the connection, and whether
  // it ended it with a reset (which no client takes for an answer's end).
  std::pair<std::string, bool> read_to_end_or_reset() {
    std::string all;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return {all, n < 0 && errno == ECONNRESET};
      all.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Everything the server sends until it closes the connection, taken at
  // about `bytes_per_second` (a device on a slow network).
  std::string read_to_end_at(std::size_t bytes_per_second) {
    std::string all;
    char buf[4096];
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
      const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began);
      const auto allowed = static_cast<std::size_t>(elapsed.count() * bytes_per_second);
      if (allowed <= all.size()) {
        // The pace of the reader, not a wait for the server.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, allowed - all.size()), 0);
      if (n <= 0) return all;
      all.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Reads until the server closes the connection, keeping nothing: the
  // bytes read.
  std::size_t count_to_end() {
    std::size_t all = 0;
    char buf[64 * 1024];
    for (ssize_t n = 0; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;)
      all += static_cast<std::size_t>(n);
    return all;
  }
  // True when an answer begins to arrive (within kPatience); none of it is
  // taken.
  bool answer_arrives() {
    pollfd ready{.fd = fd_, .events = POLLIN};
    return ::poll(&ready, 1, patience_ms()) > 0;
  }
  // True when some bytes arrived (within the read limit).
  bool received_some() {
    char buf[4096];
    return ::recv(fd_, buf, sizeof buf, 0) > 0;
  }
  // One answer of a keep-alive connection: its head and `Content-Length`
  // bytes of body (none for a HEAD request's, `head_only`); empty when the
  // connection closed first.
  std::string read_answer(bool head_only = false) {
    std::string all;
    char c;
    while (all.find("\r\n\r\n") == std::string::npos) {
      if (::recv(fd_, &c, 1, 0) != 1) return {};
      all += c;
    }
    const auto at = all.find("Content-Length: ");
    std::size_t length = at == std::string::npos || head_only ? 0 : std::stoul(all.substr(at + 16));
    while (length-- > 0) {
      if (::recv(fd_, &c, 1, 0) != 1) return {};
      all += c;
    }
    return all;
  }

 private:
  static int patience_ms() {
    return static_cast<int>(std::chrono::milliseconds(kPatience).count());
  }

  int fd_;
  bool connected_ = false;
};

// The text of a chunked answer's body, marked where it was cut off.
inline std::string unchunked(std::string_view chunks) {
  std::string body;
  for (;;) {
    const auto line_end = chunks.find("\r\n");
    if (line_end == std::string_view::npos) return body + "<cut off>";
    const std::size_t size = std::stoul(std::string(chunks.substr(0, line_end)), nullptr, 16);
    if (size == 0) return chunks.substr(line_end) == "\r\n\r\n" ? body : body + "<trailing>";
    body += chunks.substr(line_end + 2, size);
    if (chunks.substr(line_end + 2 + size, 2) != "\r\n") return body + "<chunk not ended>";
    chunks.remove_prefix(line_end + 2 + size + 2);
  }
}

// The body of a chunked answer (status line and headers included).
inline std::string unchunked_body(std::string_view answer) {
  const auto head_end = answer.find("\r\n\r\n");
  if (head_end == std::string_view::npos) return "<no head>";
  return unchunked(answer.substr(head_end + 4));
}

// True for an answer that is a 200 written in chunks, ended.
inline bool whole_chunked(const std::string& answer) {
  return answer.starts_with("HTTP/1.1 200 ") && answer.ends_with("\r\n0\r\n\r\n");
}

inline std::string ping_request(uint16_t port) {
  return "GET /api/v1/ping HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

inline std::string invoke_head(uint16_t port, std::size_t content_length) {
  return "POST /api/v1/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(content_length) +
         "\r\n\r\n";
}

// The text of a call of `body`, carrying `token` when one is given.
inline std::string invoke_request(uint16_t port, const std::string& body,
                                  const std::string& token = {}) {
  std::string head = invoke_head(port, body.size());
  if (!token.empty()) head.insert(head.size() - 2, "Authorization: Bearer " + token + "\r\n");
  return head + body;
}

// `request` asking for a connection that closes after its answer.
inline std::string closing(std::string request) {
  request.insert(request.find("\r\n\r\n") + 2, "Connection: close\r\n");
  return request;
}

// A call any signed-in account may make.
inline const std::string kSignedInCall = R"({"cmd":"get_time_slots"})";

// A call from `from`, on a connection of its own: the answer's text.
inline std::string raw_call(uint16_t port, const char* from, const std::string& body,
                            const std::string& token = {}) {
  RawClient client(port, from);
  if (!client.send(invoke_request(port, body, token))) return {};
  return client.read_answer();
}

// kSignedInCall from `from` with `token`, on a connection of its own: the
// answer's text.
inline std::string signed_in_call(uint16_t port, const char* from, const std::string& token) {
  return raw_call(port, from, kSignedInCall, token);
}

// True when `client` is answered 200 to a ping.
inline bool answers_ping(RawClient& client, uint16_t port) {
  return client.send(ping_request(port)) && client.read_answer().starts_with("HTTP/1.1 200 ");
}

// Opens `count` connections from `from`, each answered a ping, and keeps
// them open in `held`.
inline void open_answered(std::vector<std::unique_ptr<RawClient>>& held, uint16_t port,
                          const char* from, int count) {
  for (int i = 0; i < count; ++i) {
    held.push_back(std::make_unique<RawClient>(port, from));
    EXPECT_TRUE(answers_ping(*held.back(), port)) << from << " " << i;
  }
}

// Opens `count` connections, from the addresses of `from` in turn, each
// waited for until `server` has taken it, so that they are taken in this
// order; keeps them open in `held`. Fails fatally when one is not taken.
inline void open_taken(std::vector<std::unique_ptr<RawClient>>& held,
                       const network::LanServer& server, uint16_t port,
                       const std::vector<const char*>& from, int count) {
  const uint64_t taken = server.connections_taken();
  for (int i = 0; i < count; ++i) {
    held.push_back(std::make_unique<RawClient>(port, from[i % from.size()]));
    ASSERT_TRUE(
        eventually([&] { return server.connections_taken() > taken + static_cast<uint64_t>(i); }));
  }
}

// True when the server ends one of the first `count` of `clients` (within
// kPatience), sending nothing: which one it picks may hang on which of them
// its lanes have seen idle yet.
inline bool one_of_them_ends(const std::vector<std::unique_ptr<RawClient>>& clients,
                             std::size_t count) {
  std::vector<pollfd> ready;
  for (std::size_t i = 0; i < count; ++i)
    ready.push_back({.fd = clients[i]->fd(), .events = POLLIN});
  const auto ms = std::chrono::milliseconds(kPatience).count();
  return ::poll(ready.data(), ready.size(), static_cast<int>(ms)) > 0;
}

// Each of `count` new connections from `from` is refused as soon as it
// connects.
inline void expect_refused_at_once(uint16_t port, const char* from, int count) {
  for (int i = 0; i < count; ++i) {
    RawClient more(port, from);
    EXPECT_TRUE(more.connected()) << from << " " << i;
    EXPECT_TRUE(more.refuses()) << from << " " << i;
  }
}

inline std::string admin_sign_in() {
  return R"({"cmd":"login","args":{"username":"admin","password":")" +
         std::string(kInitialAdminPassword) + R"("}})";
}

// Signs the administrator in from `from`; returns the session token, or
// nothing when the sign-in fails.
inline std::string admin_token_from(uint16_t port, const char* from) {
  const std::string answer = raw_call(port, from, admin_sign_in());
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
  if (!answer.starts_with("HTTP/1.1 200 ")) return {};
  return Json::parse(answer.substr(answer.find("\r\n\r\n") + 4))["session_token"];
}

inline const std::string kCrowdedSignIn =
    "\r\n\r\nToo many sign-ins at once; try again in a second";

// Eight threads sending wrong sign-ins from ever new strangers' addresses
// (127.0.10.x to 127.0.17.x, two tries each, so that the failures' own wait
// never begins) until destroyed, counting the 429s that say the sign-in
// threads are crowded and keeping every other 429.
class WrongSignIns {
 public:
  explicit WrongSignIns(uint16_t port) {
    for (int t = 0; t < 8; ++t) {
      threads_.emplace_back([this, port, t] {
        const std::string wrong = R"({"cmd":"login","args":{"username":"nobody","password":"x"}})";
        for (int n = 0; !stop_; ++n) {
          const std::string from =
              "127.0." + std::to_string(10 + t) + "." + std::to_string(1 + n / 2);
          const std::string a = raw_call(port, from.c_str(), wrong);
          if (!a.starts_with("HTTP/1.1 429 ")) continue;
          if (a.ends_with(kCrowdedSignIn)) {
            ++crowded_;
          } else {
            others_[t].push_back(a);
          }
        }
      });
    }
  }
  ~WrongSignIns() { stop(); }
  WrongSignIns(const WrongSignIns&) = delete;
  WrongSignIns& operator=(const WrongSignIns&) = delete;

  void stop() {
    stop_ = true;
    for (auto& t : threads_) t.join();
    threads_.clear();
  }
  // After stop().
  int crowded() const { return crowded_; }
  std::vector<std::string> other_refusals() const {
    std::vector<std::string> all;
    for (const auto& mine : others_) all.insert(all.end(), mine.begin(), mine.end());
    return all;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> crowded_{0};
  std::vector<std::string> others_[8];
  std::vector<std::thread> threads_;
};

}  // namespace qs::testing
