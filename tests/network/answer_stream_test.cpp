// A whole list's answer going out as its client takes it: the text goes
// straight to a socket that takes it, what the socket does not take waits
// in the list's file, and the client gets every byte once, in order, in
// well-formed chunks, however the socket's room cut the text.
#include "network/answer_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "raw_client.h"
#include "support/temp_dir.h"

namespace qs::network {
namespace {

constexpr auto kNoProgressLimit = std::chrono::seconds(30);
constexpr std::string_view kHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// A connected pair: the server's end non-blocking with a send buffer of
// about `send_buffer` bytes, the client's end blocking.
struct SocketPair {
  explicit SocketPair(int send_buffer) {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    EXPECT_EQ(::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer), 0);
    EXPECT_EQ(::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
  }
  ~SocketPair() {
    for (const int fd : ends) {
      if (fd >= 0) ::close(fd);
    }
  }
  int server() const { return ends[0]; }
  int client() const { return ends[1]; }

  // What the client can take now, up to `most` bytes.
  std::string take_now(std::size_t most) const {
    std::string got(most, '\0');
    const ssize_t n = ::recv(ends[1], got.data(), most, MSG_DONTWAIT);
    got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return got;
  }
  // Everything until the server's end is shut.
  std::string take_to_end() const {
    std::string all;
    char buffer[8192];
    for (ssize_t n; (n = ::recv(ends[1], buffer, sizeof buffer, 0)) > 0;) {
      all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
  }

  int ends[2] = {-1, -1};
};

// A text of `size` bytes that differs from every other of the same call.
std::string text_of(std::size_t size, int seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
  return text;
}

// The answer sent as `texts`, the client taking up to `taken_between` bytes
// after each; then the rest, the client reading to the end.
struct Sent {
  std::string received;  // everything the client got
  std::string expected;  // the texts one after another
  uint64_t waited = 0;   // the bytes that went through the file
};

Sent send_answer(SocketPair& pair, bool chunked, const std::vector<std::size_t>& sizes,
                 std::size_t taken_between, std::string head = {}) {
  if (head.empty()) {
    head = chunked ? std::string(kHead) : "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n";
  }
  const testing::TempDir dir;
  commands::SpoolBudget budget(uint64_t{1} << 30, 0);
  auto spool = commands::AnswerSpool::open(dir.path(), budget);
  EXPECT_TRUE(spool.ok());
  const std::atomic<bool> stopped{false};
  Sent sent;
  {
    AnswerStream out(pair.server(), kNoProgressLimit, stopped);
    out.begin(std::move(head), chunked);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const std::string text = text_of(sizes[i], static_cast<int>(i));
      EXPECT_TRUE(out.pass(text, **spool));
      sent.expected += text;
      if (taken_between > 0) sent.received += pair.take_now(taken_between);
    }
    auto finished = std::async(std::launch::async, [&] {
      const bool whole = out.finish(**spool);
      ::shutdown(pair.server(), SHUT_WR);
      return whole;
    });
    sent.received += pair.take_to_end();
    EXPECT_TRUE(finished.get());
  }
  sent.waited = (*spool)->size();
  EXPECT_EQ(budget.used(), sent.waited);
  return sent;
}

std::string body_of(const Sent& sent, bool chunked) {
  if (chunked) return testing::unchunked_body(sent.received);
  const auto head_end = sent.received.find("\r\n\r\n");
  return head_end == std::string::npos ? "<no head>" : sent.received.substr(head_end + 4);
}

// A socket with room for the whole answer takes it straight: nothing goes
// through the file.
TEST(AnswerStreamTest, AClientThatKeepsUpGetsTheTextWithoutItsFile) {
  for (const bool chunked : {true, false}) {
    SCOPED_TRACE(chunked ? "chunked" : "HTTP/1.0");
    SocketPair pair(1 << 20);
    const Sent sent = send_answer(pair, chunked, {70000, 100, 65536}, /*taken_between=*/0);
    EXPECT_EQ(sent.waited, 0u);
    EXPECT_TRUE(body_of(sent, chunked) == sent.expected);
  }
}

// A small send buffer cuts the answer anywhere: in the head, in a chunk's
// size line, in its text or in its end. What the socket did not take goes
// through the file, and the client still gets each byte once, in order.
TEST(AnswerStreamTest, WhatTheSocketDoesNotTakeFollowsFromTheFileInOrder) {
  const std::vector<std::vector<std::size_t>> answers = {
      {1, 2, 3, 4000, 5, 9000, 1, 65536, 65535, 70000, 2, 3},
      {65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536},
      {300000, 1, 300000, 1},
  };
  for (const bool chunked : {true, false}) {
    for (const std::size_t taken_between :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{5000}, std::size_t{100000}}) {
      for (const auto& sizes : answers) {
        SCOPED_TRACE(::testing::Message() << (chunked ? "chunked" : "HTTP/1.0") << ", taking "
                                          << taken_between << ", " << sizes.size() << " texts");
        SocketPair pair(4096);
        const Sent sent = send_answer(pair, chunked, sizes, taken_between);
        EXPECT_TRUE(body_of(sent, chunked) == sent.expected)
            << sent.received.size() << " bytes received";
        if (taken_between == 0) {
          EXPECT_GT(sent.waited, 0u);
        }
      }
    }
  }
}

// How much a fresh pair's server end takes of one send of more than that.
std::size_t room_of_fresh_pair(int send_buffer) {
  SocketPair pair(send_buffer);
  const std::string text(1 << 20, 'x');
  const ssize_t taken = ::send(pair.server(), text.data(), text.size(), MSG_DONTWAIT);
  return taken > 0 ? static_cast<std::size_t>(taken) : 0;
}

// A head of `size` bytes (at least kHead's), padded with a header.
std::string head_of(std::size_t size) {
  std::string head(kHead.substr(0, kHead.size() - 2));
  const std::size_t pad = size - kHead.size();
  if (pad >= 10) head += "X-Pad: " + std::string(pad - 9, 'p') + "\r\n";
  return head + "\r\n";
}

// The size of a chunk whose size line and text take `bytes` after a head.
std::size_t chunk_filling(std::size_t bytes) {
  for (std::size_t text = bytes;; --text) {
    char line[24];
    if (text + static_cast<std::size_t>(std::snprintf(line, sizeof line, "%zx\r\n", text)) ==
        bytes) {
      return text;
    }
  }
}

// The socket's room ends exactly in the head, in the first chunk's size
// line, after it, in its text, after its text, in its end, or after it: the
// client gets the same text each way, the rest following from the file.
TEST(AnswerStreamTest, TheSocketsRoomMayEndAnywhereInAChunk) {
  constexpr int kSendBuffer = 4096;
  const std::size_t room = room_of_fresh_pair(kSendBuffer);
  ASSERT_GT(room, 2 * kHead.size());
  const std::size_t head = kHead.size() + 20;
  struct Cut {
    const char* where;
    std::size_t head;
    std::size_t text;
  };
  const Cut cuts[] = {
      {"in the head", room + 30, 100},
      {"in the size line", room - 2, 100},
      {"after the size line", room - 4, 100},
      {"in the text", head, 2 * room},
      {"after the text", head, chunk_filling(room - head)},
      {"in the chunk's end", head, chunk_filling(room - head - 1)},
      {"after the chunk's end", head, chunk_filling(room - head - 2)},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.where);
    SocketPair pair(kSendBuffer);
    const Sent sent =
        send_answer(pair, /*chunked=*/true, {cut.text, 5000, 3}, 0, head_of(cut.head));
    EXPECT_TRUE(testing::unchunked_body(sent.received) == sent.expected)
        << sent.received.substr(0, 300);
  }
}

// A client gone ends the answer: nothing more is taken into the file.
TEST(AnswerStreamTest, AClientGoneEndsTheAnswer) {
  const testing::TempDir dir;
  commands::SpoolBudget budget(uint64_t{1} << 30, 0);
  auto spool = commands::AnswerSpool::open(dir.path(), budget);
  ASSERT_TRUE(spool.ok());
  SocketPair pair(4096);
  const std::atomic<bool> stopped{false};
  AnswerStream out(pair.server(), kNoProgressLimit, stopped);
  out.begin(std::string(kHead), /*chunked=*/true);
  ::close(pair.ends[1]);
  pair.ends[1] = -1;
  EXPECT_FALSE(out.pass(text_of(100000, 0), **spool));
  EXPECT_EQ((*spool)->size(), 0u);
  EXPECT_FALSE(out.finish(**spool));
}

}  // namespace
}  // namespace qs::network
