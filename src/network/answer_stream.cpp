#include "network/answer_stream.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace qs::network {
namespace {

// The text of one chunk: large enough that its framing costs nothing, small
// enough that the system copies it in a few calls.
constexpr uint64_t kChunk = uint64_t{1} << 20;
// How often a wait for room looks at the server's stop.
constexpr std::chrono::milliseconds kStopLook{100};

// sendfile has no MSG_NOSIGNAL: a client gone raises SIGPIPE in the sending
// thread, which would end the program. The signal is blocked in this thread
// for the scope's life, and one raised meanwhile is taken before the old
// mask returns; the write itself fails with EPIPE.
class NoPipeSignal {
 public:
  NoPipeSignal() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  ~NoPipeSignal() {
    const timespec now{};
    while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  NoPipeSignal(const NoPipeSignal&) = delete;
  NoPipeSignal& operator=(const NoPipeSignal&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t before_{};
};

}  // namespace

AnswerStream::AnswerStream(int fd, std::chrono::milliseconds no_progress_limit,
                           const std::atomic<bool>& stopped)
    : fd_(fd), no_progress_limit_(no_progress_limit), stopped_(stopped) {}

bool AnswerStream::send(const std::string& head, int file, uint64_t size, bool chunked) {
  const NoPipeSignal no_pipe_signal;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): sendmsg reads only
  iovec head_part{const_cast<char*>(head.data()), head.size()};
  if (!send_all({&head_part, 1}, MSG_MORE)) return false;
  for (uint64_t offset = 0; offset < size;) {
    const uint64_t piece = std::min(kChunk, size - offset);
    if (chunked) {
      char line[24];
      const int n =
          std::snprintf(line, sizeof line, "%llx\r\n", static_cast<unsigned long long>(piece));
      iovec part{line, static_cast<std::size_t>(n)};
      if (!send_all({&part, 1}, MSG_MORE)) return false;
    }
    if (!send_file(file, offset, piece)) return false;
    offset += piece;
    if (chunked) {
      char end[] = "\r\n";
      iovec part{end, 2};
      if (!send_all({&part, 1}, offset < size ? MSG_MORE : 0)) return false;
    }
  }
  if (!chunked) return true;
  char last[] = "0\r\n\r\n";
  iovec part{last, sizeof last - 1};
  return send_all({&part, 1});
}

bool AnswerStream::send_all(std::span<iovec> parts, int flags) {
  while (!parts.empty()) {
    if (stopped_) return false;
    msghdr message{};
    message.msg_iov = parts.data();
    message.msg_iovlen = parts.size();
    const ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL | flags);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for_room()) continue;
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

bool AnswerStream::send_file(int file, uint64_t offset, uint64_t size) {
  auto at = static_cast<off_t>(offset);
  const auto end = static_cast<off_t>(offset + size);
  while (at < end) {
    if (stopped_) return false;
    const ssize_t sent = ::sendfile(fd_, file, &at, static_cast<std::size_t>(end - at));
    if (sent < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for_room()) continue;
      return false;
    }
    if (sent == 0) return false;  // the file is shorter than its text
    progress_ = Clock::now();
  }
  return true;
}

bool AnswerStream::wait_for_room() {
  for (;;) {
    if (stopped_) return false;
    // Room comes only when the client takes some of what the system holds.
    const auto deadline = progress_ + no_progress_limit_;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    const auto wait =
        std::min(std::chrono::ceil<std::chrono::milliseconds>(deadline - now), kStopLook);
    // A client that closed its end, or reset the connection, is gone: HTTP
    // clients wait for their answer with their sending side open.
    pollfd room{.fd = fd_, .events = POLLOUT | POLLRDHUP};
    const int ready = ::poll(&room, 1, static_cast<int>(wait.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (ready == 0) continue;  // the deadline or the stop, seen above
    if ((room.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return false;
    if ((room.revents & POLLOUT) != 0) return true;
  }
}

}  // namespace qs::network
