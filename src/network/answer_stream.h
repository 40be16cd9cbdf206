// An answer written to its connection while its text is being made, for
// answers too large to hold whole (the whole registers, hundreds of MB on a
// large shop): the command's JSON writer hands it pieces
// (core/json_writer.h), and each goes out as one chunk of a chunked answer,
// or as it is to an HTTP/1.0 client, whose connection then closes to end
// the answer. While the connection's send buffer is full the writer waits,
// so the text made ahead of the client is one piece. When the client leaves,
// or takes nothing of the answer for a while, the stream refuses the next
// piece and the writer stops; a client that keeps taking gets the whole
// answer however long it takes.
//
// Thread safety: one thread uses a stream, while nothing else uses its
// socket.
#pragma once

#include <sys/uio.h>

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/json_writer.h"

namespace qs::network {

class AnswerStream final : public JsonSink {
 public:
  using Clock = std::chrono::steady_clock;

  // `fd`: the connection's non-blocking socket. `head`: the answer's status
  // line and headers, ending with the empty line; with `chunked` they must
  // say "Transfer-Encoding: chunked", otherwise "Connection: close".
  // `no_progress_limit`: how long the client may take nothing of the answer.
  AnswerStream(int fd, std::string head, bool chunked, std::chrono::milliseconds no_progress_limit);
  ~AnswerStream() override = default;
  AnswerStream(const AnswerStream&) = delete;
  AnswerStream& operator=(const AnswerStream&) = delete;

  // Sends the head before the first piece. False once the answer cannot go
  // out whole.
  bool take(std::string_view text) override;
  // Ends the answer (the last, empty chunk). False when it did not go out
  // whole: the connection must then be reset, not reused.
  bool end();

  // True once the head has gone (or was tried).
  bool began() const { return began_; }
  // The bytes of text taken, the framing aside.
  std::size_t text_bytes() const { return text_bytes_; }

 private:
  bool send_all(std::span<iovec> parts);
  // Waits until the socket has room; false when the client left or has
  // taken nothing for the limit.
  bool wait_for_room();

  const int fd_;
  std::string head_;
  const bool chunked_;
  const std::chrono::milliseconds no_progress_limit_;
  // When the client last took some of the answer (or the stream began).
  Clock::time_point progress_ = Clock::now();
  bool began_ = false;
  bool broken_ = false;
  std::size_t text_bytes_ = 0;
};

}  // namespace qs::network
