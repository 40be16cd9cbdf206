// A whole list's answer sent from the file its rows are written into
// (commands/answer_spool.h), at the pace its client takes it: as chunks of
// a chunked answer, or as it is to an HTTP/1.0 client, whose connection
// then closes to end the answer. The system copies the file to the socket
// itself (sendfile), so the answer takes no memory of the program's.
//
// While the rows are still being written, send_ready() passes on what the
// socket takes at once and never waits, so the list reaches its client as
// it is read and a slow client holds the read no longer. finish() then
// sends the rest, waiting while the connection's send buffer is full. The
// answer ends unsent when the client leaves, when the client takes nothing
// of it for a while, or when the server stops; a client that keeps taking
// gets the whole answer however long it takes.
//
// Thread safety: one thread uses a stream, while nothing else uses its
// socket. SIGPIPE is held back in that thread while the stream lives.
#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace qs::network {

class AnswerStream {
 public:
  using Clock = std::chrono::steady_clock;

  // `fd`: the connection's non-blocking socket. `no_progress_limit`: how
  // long the client may take nothing of the answer. `stopped`: the server's
  // stop, which ends the answer.
  AnswerStream(int fd, std::chrono::milliseconds no_progress_limit,
               const std::atomic<bool>& stopped);
  ~AnswerStream();
  AnswerStream(const AnswerStream&) = delete;
  AnswerStream& operator=(const AnswerStream&) = delete;

  // Starts the answer with `head` (the status line and headers, ending with
  // the empty line); with `chunked` the head must say "Transfer-Encoding:
  // chunked", otherwise "Connection: close". Nothing is sent yet.
  void begin(std::string head, bool chunked);
  bool begun() const { return begun_; }

  // Sends what the socket takes now of the head and of the first
  // `available` bytes of `file`, in pieces of at least kLeastPiece bytes.
  // False when the answer cannot go out whole any more.
  bool send_ready(int file, uint64_t available);

  // Sends the rest of the first `size` bytes of `file` and the answer's end,
  // waiting for room. False when the answer did not go out whole: the
  // connection must then be reset, not reused.
  bool finish(int file, uint64_t size);

  // While the text is still being written, a chunk begins only once this
  // much waits, so that the framing stays a small part of the answer.
  static constexpr uint64_t kLeastPiece = uint64_t{256} << 10;

 private:
  enum class Step : uint8_t { kDone, kFull, kGone };
  // Moves the answer on up to `available` bytes of the file; `last`: they
  // are all it has. Waits for room with `wait`, otherwise stops at kFull.
  Step advance(int file, uint64_t available, bool last, bool wait);
  // Sends the framing text waiting to go out.
  Step send_framing(bool more, bool wait);
  // Sends the file's bytes up to the end of the current chunk.
  Step send_file(int file, bool wait);
  // Waits until the socket has room; false when the client left, has taken
  // nothing for the limit, or the server stopped.
  bool wait_for_room();
  // The step after a send that failed with `error`.
  Step after_failure(int error, bool wait);

  const int fd_;
  const std::chrono::milliseconds no_progress_limit_;
  const std::atomic<bool>& stopped_;
  // When the client last took some of the answer (or the stream began).
  Clock::time_point progress_ = Clock::now();
  bool begun_ = false;
  bool chunked_ = false;
  bool ended_ = false;       // the last chunk is in the framing, or sent
  std::string framing_;      // head, chunk size lines and ends, not yet sent
  uint64_t sent_ = 0;        // the file's bytes sent
  uint64_t piece_end_ = 0;   // where the current chunk's bytes end
  bool piece_open_ = false;  // a chunk's bytes are being sent
  sigset_t pipe_{};
  sigset_t mask_before_{};
};

}  // namespace qs::network
