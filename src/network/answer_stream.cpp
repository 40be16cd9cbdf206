#include "network/answer_stream.h"

#include <poll.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

namespace qs::network {
namespace {

// The text of one chunk at most: large enough that its framing costs
// nothing, small enough that the system copies it in a few calls.
constexpr uint64_t kChunk = uint64_t{1} << 20;
// How often a wait for room looks at the server's stop and the cut.
constexpr std::chrono::milliseconds kStopLook{100};

}  // namespace

// sendfile has no MSG_NOSIGNAL: a client gone raises SIGPIPE in the sending
// thread, which would end the program. The signal is blocked in this thread
// while the stream lives, and one raised meanwhile is taken before the old
// mask returns; the write itself fails with EPIPE.
AnswerStream::AnswerStream(int fd, std::chrono::milliseconds no_progress_limit,
                           const std::atomic<bool>& stopped, const std::atomic<bool>* cut,
                           ClientPace* pace)
    : fd_(fd), no_progress_limit_(no_progress_limit), stopped_(stopped), cut_(cut), pace_(pace) {
  sigemptyset(&pipe_);
  sigaddset(&pipe_, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_, &mask_before_);
}

AnswerStream::~AnswerStream() {
  const timespec now{};
  while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
}

void AnswerStream::begin(std::string head, bool chunked) {
  assert(head.find(chunked ? "Transfer-Encoding: chunked\r\n" : "Connection: close\r\n") !=
             std::string::npos &&
         "the head says how the answer ends");
  begun_ = true;
  chunked_ = chunked;
  framing_ = std::move(head);
  progress_ = Clock::now();
}

bool AnswerStream::pass(std::string_view text, commands::AnswerSpool& spool) {
  assert(begun_ && "the answer began");
  if (text.empty()) return true;
  bool passed = false;
  if (piece_open_ || sent_ < spool.size()) {
    // Part of the answer waits in the file: the text goes behind it.
    passed = spool.take(text) && advance(spool.descriptor(), spool.size(), /*last=*/false,
                                         /*wait=*/false) != Step::kGone;
  } else {
    std::string_view unsent;
    passed = send_through(text, unsent) != Step::kGone && spool.take(unsent);
  }
  note_behind(piece_open_ || sent_ < spool.size());
  return passed;
}

bool AnswerStream::finish(const commands::AnswerSpool& spool) {
  const bool whole =
      advance(spool.descriptor(), spool.size(), /*last=*/true, /*wait=*/true) == Step::kDone;
  note_behind(false);
  return whole;
}

void AnswerStream::took(uint64_t bytes) {
  progress_ = Clock::now();
  if (pace_ != nullptr) pace_->taken += bytes;
}

void AnswerStream::note_behind(bool behind) const {
  if (pace_ != nullptr) pace_->behind = behind;
}

AnswerStream::Step AnswerStream::advance(int file, uint64_t available, bool last, bool wait) {
  for (;;) {
    if (ended()) return Step::kGone;
    if (!framing_.empty()) {
      // More follows a head or a chunk's size line at once.
      const Step step = send_framing(/*more=*/!ended_, wait);
      if (step != Step::kDone) return step;
      if (ended_) return Step::kDone;
      continue;
    }
    if (piece_open_) {
      const Step step = send_file(file, wait);
      if (step != Step::kDone) return step;
      piece_open_ = false;
      if (chunked_) framing_ = "\r\n";
      continue;
    }
    const uint64_t ready = available - sent_;
    if (ready == 0 || (!last && ready < kLeastPiece)) {
      if (!last) return Step::kDone;
      if (!chunked_) return Step::kDone;
      framing_ = "0\r\n\r\n";
      ended_ = true;
      continue;
    }
    const uint64_t piece = std::min(kChunk, ready);
    piece_end_ = sent_ + piece;
    piece_open_ = true;
    if (chunked_) {
      char line[24];
      const int n =
          std::snprintf(line, sizeof line, "%llx\r\n", static_cast<unsigned long long>(piece));
      framing_.assign(line, static_cast<std::size_t>(n));
    }
  }
}

AnswerStream::Step AnswerStream::send_framing(bool more, bool wait) {
  while (!framing_.empty()) {
    if (ended()) return Step::kGone;
    const ssize_t sent =
        ::send(fd_, framing_.data(), framing_.size(), MSG_NOSIGNAL | (more ? MSG_MORE : 0));
    if (sent < 0) {
      const Step step = after_failure(errno, wait);
      if (step == Step::kDone) continue;
      return step;
    }
    if (sent > 0) took(static_cast<uint64_t>(sent));
    framing_.erase(0, static_cast<std::size_t>(sent));
  }
  return Step::kDone;
}

AnswerStream::Step AnswerStream::send_through(std::string_view text, std::string_view& unsent) {
  if (ended()) return Step::kGone;
  if (chunked_) {
    char line[24];
    const int n =
        std::snprintf(line, sizeof line, "%llx\r\n", static_cast<unsigned long long>(text.size()));
    framing_.append(line, static_cast<std::size_t>(n));
  }
  constexpr std::string_view kChunkEnd = "\r\n";
  const std::string_view end = chunked_ ? kChunkEnd : std::string_view();
  iovec parts[3] = {{framing_.data(), framing_.size()},
                    {const_cast<char*>(text.data()), text.size()},
                    {const_cast<char*>(end.data()), end.size()}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = 3;
  ssize_t sent = 0;
  do {
    sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Step::kGone;
    sent = 0;
  }
  if (sent > 0) took(static_cast<uint64_t>(sent));
  auto left = static_cast<std::size_t>(sent);
  const std::size_t framing_sent = std::min(left, framing_.size());
  framing_.erase(0, framing_sent);
  left -= framing_sent;
  const std::size_t text_sent = std::min(left, text.size());
  left -= text_sent;
  unsent = text.substr(text_sent);
  if (!unsent.empty()) {
    // The chunk is declared: its rest follows from the file, then its end.
    piece_end_ = sent_ + unsent.size();
    piece_open_ = true;
    return Step::kFull;
  }
  framing_.assign(end.substr(left));
  return Step::kDone;
}

AnswerStream::Step AnswerStream::send_file(int file, bool wait) {
  while (sent_ < piece_end_) {
    if (ended()) return Step::kGone;
    auto at = static_cast<off_t>(sent_);
    const ssize_t sent = ::sendfile(fd_, file, &at, static_cast<std::size_t>(piece_end_ - sent_));
    if (sent < 0) {
      const Step step = after_failure(errno, wait);
      if (step == Step::kDone) continue;
      return step;
    }
    if (sent == 0) return Step::kGone;  // the file is shorter than its text
    sent_ += static_cast<uint64_t>(sent);
    took(static_cast<uint64_t>(sent));
  }
  return Step::kDone;
}

// kDone: try again.
AnswerStream::Step AnswerStream::after_failure(int error, bool wait) {
  if (error == EINTR) return Step::kDone;
  if (error != EAGAIN && error != EWOULDBLOCK) return Step::kGone;
  if (!wait) return Step::kFull;
  return wait_for_room() ? Step::kDone : Step::kGone;
}

bool AnswerStream::wait_for_room() {
  for (;;) {
    if (ended()) return false;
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
    if (ready == 0) continue;  // the deadline, the stop or the cut, seen above
    if ((room.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return false;
    if ((room.revents & POLLOUT) != 0) return true;
  }
}

}  // namespace qs::network
