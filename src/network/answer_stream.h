// A whole list's answer sent at the pace its client takes it: as chunks of
// a chunked answer, or as it is to an HTTP/1.0 client, whose connection
// then closes to end the answer.
//
// While the rows are being written, pass() sends each piece of the text
// straight to the socket when the socket takes it and nothing of the answer
// waits; what the socket does not take at once goes to the answer's file
// (commands/answer_spool.h), and what follows waits behind it there, so a
// slow client holds the read no longer and the answer takes no memory of
// the program's beyond the piece in hand. A client that keeps up gets the
// list as it is read, without a trip through the file. The system copies
// the file to the socket itself (sendfile). finish() then sends what waits,
// waiting while the connection's send buffer is full. The answer ends
// unsent when the client leaves, when the client takes nothing of it for a
// while, or when the server stops; a client that keeps taking gets the
// whole answer however long it takes.
//
// Thread safety: one thread uses a stream, while nothing else uses its
// socket. SIGPIPE is held back in that thread while the stream lives.
#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/answer_spool.h"
#include "network/client_pace.h"

namespace qs::network {

class AnswerStream {
 public:
  using Clock = std::chrono::steady_clock;

  // `fd`: the connection's non-blocking socket. `no_progress_limit`: how
  // long the client may take nothing of the answer. `stopped`: the server's
  // stop, which ends the answer; `cut`, when given, ends it as well (the
  // connection gave up its place). Either is seen within a tenth of a second.
  // `pace`, when given, is told what the client takes as it goes.
  AnswerStream(int fd, std::chrono::milliseconds no_progress_limit,
               const std::atomic<bool>& stopped, const std::atomic<bool>* cut = nullptr,
               ClientPace* pace = nullptr);
  ~AnswerStream();
  AnswerStream(const AnswerStream&) = delete;
  AnswerStream& operator=(const AnswerStream&) = delete;

  // Starts the answer with `head` (the status line and headers, ending with
  // the empty line); with `chunked` the head must say "Transfer-Encoding:
  // chunked", otherwise "Connection: close". Nothing is sent yet.
  void begin(std::string head, bool chunked);
  bool begun() const { return begun_; }

  // Adds `text` to the answer, after begin(): sends what the socket takes
  // of it now when nothing of the answer waits in `spool` (every byte that
  // went into `spool` went into it through this stream), and appends the
  // rest to `spool`, to follow. Never waits. False when the answer cannot
  // go out whole any more: the client left or the stop came, or `spool`
  // could not take the rest (its failure() says why).
  bool pass(std::string_view text, commands::AnswerSpool& spool);

  // Sends what waits in `spool` and the answer's end, waiting for room.
  // False when the answer did not go out whole: the connection must then be
  // reset, not reused.
  bool finish(const commands::AnswerSpool& spool);

  // While the text is still being written, a chunk of what waits in the
  // file begins once this much waits: half a piece of the writer's, so that
  // a piece that waits goes out as soon as the socket has room, and the
  // framing stays a small part of the answer.
  static constexpr uint64_t kLeastPiece = uint64_t{32} << 10;

 private:
  enum class Step : uint8_t { kDone, kFull, kGone };
  // Moves the answer on up to `available` bytes of the file; `last`: they
  // are all it has. Waits for room with `wait`, otherwise stops at kFull.
  Step advance(int file, uint64_t available, bool last, bool wait);
  // Sends the framing text waiting to go out.
  Step send_framing(bool more, bool wait);
  // Sends the file's bytes up to the end of the current chunk.
  Step send_file(int file, bool wait);
  // Sends what the socket takes now of the framing, then of `text` as a
  // chunk of its own; the chunk's unsent bytes, returned, are to follow
  // from the end of the file. kGone when the client can take nothing more.
  Step send_through(std::string_view text, std::string_view& unsent);
  // Waits until the socket has room; false when the client left, has taken
  // nothing for the limit, or the server stopped.
  bool wait_for_room();
  // The step after a send that failed with `error`.
  Step after_failure(int error, bool wait);
  // True once the stop or the cut came.
  bool ended() const { return stopped_ || (cut_ != nullptr && *cut_); }
  // The client took `bytes` more of the answer.
  void took(uint64_t bytes);
  // Whether part of the answer waits for the client, for `pace_`.
  void note_behind(bool behind) const;

  const int fd_;
  const std::chrono::milliseconds no_progress_limit_;
  const std::atomic<bool>& stopped_;
  const std::atomic<bool>* const cut_;
  ClientPace* const pace_;
  // When the client last took some of the answer (or the stream began).
  Clock::time_point progress_ = Clock::now();
  bool begun_ = false;
  bool chunked_ = false;
  bool ended_ = false;       // the last chunk is in the framing, or sent
  std::string framing_;      // head, chunk size lines and ends, not yet sent
  uint64_t sent_ = 0;        // the file's bytes sent
  uint64_t piece_end_ = 0;   // where the current chunk's bytes end in the file
  bool piece_open_ = false;  // a chunk's bytes are being sent
  sigset_t pipe_{};
  sigset_t mask_before_{};
};

}  // namespace qs::network
