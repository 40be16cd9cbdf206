// A whole list's answer sent from the file its rows were written into
// (commands/answer_spool.h), at the pace its client takes it: as chunks of
// a chunked answer, or as it is to an HTTP/1.0 client, whose connection
// then closes to end the answer. The system copies the file to the socket
// itself (sendfile), so the answer takes no memory of the program's. While
// the connection's send buffer is full the stream waits. It ends unsent
// when the client leaves, when the client takes nothing of it for a while,
// or when the server stops; a client that keeps taking gets the whole
// answer however long it takes.
//
// Thread safety: one thread uses a stream, while nothing else uses its
// socket.
#pragma once

#include <sys/uio.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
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
  AnswerStream(const AnswerStream&) = delete;
  AnswerStream& operator=(const AnswerStream&) = delete;

  // Sends `head` (the status line and headers, ending with the empty line)
  // and then the first `size` bytes of `file`; with `chunked` the head must
  // say "Transfer-Encoding: chunked", otherwise "Connection: close". False
  // when the answer did not go out whole: the connection must then be
  // reset, not reused.
  bool send(const std::string& head, int file, uint64_t size, bool chunked);

 private:
  bool send_all(std::span<iovec> parts, int flags = 0);
  // Copies `size` bytes of `file` from `offset` to the socket.
  bool send_file(int file, uint64_t offset, uint64_t size);
  // Waits until the socket has room; false when the client left, has taken
  // nothing for the limit, or the server stopped.
  bool wait_for_room();

  const int fd_;
  const std::chrono::milliseconds no_progress_limit_;
  const std::atomic<bool>& stopped_;
  // When the client last took some of the answer (or the stream began).
  Clock::time_point progress_ = Clock::now();
};

}  // namespace qs::network
