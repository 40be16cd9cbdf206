#include "network/answer_stream.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

namespace qs::network {

AnswerStream::AnswerStream(int fd, std::string head, bool chunked,
                           std::chrono::milliseconds no_progress_limit)
    : fd_(fd), head_(std::move(head)), chunked_(chunked), no_progress_limit_(no_progress_limit) {}

bool AnswerStream::take(std::string_view text) {
  if (broken_) return false;
  if (!began_) {
    began_ = true;
    iovec head{head_.data(), head_.size()};
    if (!send_all({&head, 1})) return false;
    head_ = {};
  }
  text_bytes_ += text.size();
  if (text.empty()) return true;  // an empty chunk would end the answer
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): sendmsg reads only
  iovec body{const_cast<char*>(text.data()), text.size()};
  if (!chunked_) return send_all({&body, 1});
  char size[24];
  const int n = std::snprintf(size, sizeof size, "%zx\r\n", text.size());
  char end[] = "\r\n";
  iovec parts[] = {{size, static_cast<std::size_t>(n)}, body, {end, 2}};
  return send_all(parts);
}

bool AnswerStream::end() {
  if (broken_ || !began_) return false;
  if (!chunked_) return true;
  char last[] = "0\r\n\r\n";
  iovec part{last, sizeof last - 1};
  return send_all({&part, 1});
}

bool AnswerStream::send_all(std::span<iovec> parts) {
  while (!parts.empty()) {
    msghdr message{};
    message.msg_iov = parts.data();
    message.msg_iovlen = parts.size();
    const ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for_room()) continue;
      broken_ = true;
      return false;
    }
    if (sent > 0) progress_ = Clock::now();
    auto left = static_cast<std::size_t>(sent);
    while (!parts.empty() && left >= parts.front().iov_len) {
      left -= parts.front().iov_len;
      parts = parts.subspan(1);
    }
    if (!parts.empty()) {
      parts.front().iov_base = static_cast<char*>(parts.front().iov_base) + left;
      parts.front().iov_len -= left;
    }
  }
  return true;
}

bool AnswerStream::wait_for_room() {
  for (;;) {
    // Room comes only when the client takes some of what the system holds.
    const auto deadline = progress_ + no_progress_limit_;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    // A client that closed its end, or reset the connection, is gone: HTTP
    // clients wait for their answer with their sending side open.
    pollfd room{.fd = fd_, .events = POLLOUT | POLLRDHUP};
    const int ready = ::poll(&room, 1, static_cast<int>(wait.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (ready == 0) continue;  // the deadline, seen above
    if ((room.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return false;
    if ((room.revents & POLLOUT) != 0) return true;
  }
}

}  // namespace qs::network
