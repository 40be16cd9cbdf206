/*
 * Binding one socket address per user and data folder decides which process is the running
 * instance: acquire() either wins the bind and returns a guard owning the listening socket, or
 * connects to the holder and passes its message on through hand_over(). In the holder, listen()
 * puts the socket on the GLib main loop, and each accepted client gets its own Connection, which
 * on_readable() fills until the sender closes its writing side. Both ends rely on that half-close
 * as the end of the message, and on a one-byte answer as proof that it was decoded.
 */
#include "platform/linux/single_instance.h"

#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qs::platform {
namespace {

// How long a second start waits for the running instance to take its message.
constexpr int kHandOverTimeoutMs = 5000;

socklen_t make_address(const std::string& data_folder, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string name = app::instance_socket_name(::getuid(), data_folder);
  // Abstract namespace: a leading NUL byte, no file, gone with the process.
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  // Abstract names are compared by length, NUL bytes included, so the length must stop at the last
  // name byte: with sun_path at offset 2, a 20-byte name gives 2 + 1 + 20 = 23. Passing sizeof
  // addr would bind a different name. The name must fit in the 107 bytes after the leading NUL.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

Error socket_error(const char* what) {
  return Error{std::string("Single-instance guard: ") + what + ": " + std::strerror(errno)};
}

bool wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, kHandOverTimeoutMs) == 1;
}

// Sends the message and waits for the running instance's one-byte answer.
Status hand_over(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    // The time limit applies to each wait, not to the whole message, so a slow but advancing
    // transfer can take longer. A partial send only moves `sent` forward, and an interrupted one
    // is tried again.
    if (!wait_for(fd, POLLOUT)) return socket_error("running instance does not answer");
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EINTR) return socket_error("send");
    if (n > 0) sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  char ack = 0;
  // A close without an answer makes recv return 0, which counts as a failure just like silence.
  if (!wait_for(fd, POLLIN) || ::recv(fd, &ack, 1, 0) != 1) {
    return socket_error("running instance does not answer");
  }
  return {};
}

// Collects one client's bytes between callbacks. It belongs to its watch and is deleted when
// on_readable() removes that watch; the handler stays the guard's own.
struct Connection {
  std::function<void(const app::InstanceMessage&)>* on_message;
  std::string buffer;
};

gboolean on_readable(int fd, GIOCondition, gpointer data) {
  auto* conn = static_cast<Connection*>(data);
  char chunk[4096];
  const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
  if (n > 0) {
    conn->buffer.append(chunk, static_cast<size_t>(n));
    // Past the limit the code falls through with n > 0, so the message is dropped undecoded and
    // the client closed without an answer.
    if (conn->buffer.size() <= app::kMaxInstanceMessageBytes) return G_SOURCE_CONTINUE;
  }
  if (n == 0) {
    auto message = app::decode_instance_message(conn->buffer);
    // The answer goes out before the handler runs, so the later start can end without waiting for
    // what the handler does.
    if (message.ok()) {
      ::send(fd, "1", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      (*conn->on_message)(*message);
    }
  }
  ::close(fd);
  delete conn;
  return G_SOURCE_REMOVE;
}

}  // namespace

Result<std::unique_ptr<SingleInstanceGuard>> SingleInstanceGuard::acquire(
    const std::string& data_folder, const app::InstanceMessage& message) {
  sockaddr_un addr;
  const socklen_t len = make_address(data_folder, addr);
  // Two tries: the running instance may end between our bind and connect.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return socket_error("socket");
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
      // From here on later starts can connect and queue, even before listen() adds the watch; they
      // wait in hand_over() for their answer.
      if (::listen(fd, 8) != 0) {
        ::close(fd);
        return socket_error("listen");
      }
      return std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard(fd));
    }
    if (errno != EADDRINUSE) {
      ::close(fd);
      return socket_error("bind");
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
      Status handed = hand_over(fd, app::encode_instance_message(message));
      ::close(fd);
      if (!handed.ok()) return handed.error();
      // Success with a null pointer tells the caller that its message was delivered elsewhere.
      return std::unique_ptr<SingleInstanceGuard>();
    }
    ::close(fd);
  }
  return socket_error("connect");
}

void SingleInstanceGuard::listen(std::function<void(const app::InstanceMessage&)> on_message) {
  on_message_ = std::move(on_message);
  // The handler is stored first because the watch's callbacks reach it through the guard. One
  // client is accepted per call; others still queued make the socket readable again.
  watch_ = g_unix_fd_add(
      fd_, G_IO_IN,
      [](int fd, GIOCondition, gpointer data) -> gboolean {
        auto* guard = static_cast<SingleInstanceGuard*>(data);
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) return G_SOURCE_CONTINUE;
        // Abstract sockets carry no file permissions: only our own user may
        // hand over.
        ucred peer{};
        socklen_t peer_len = sizeof peer;
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peer_len) != 0 ||
            peer.uid != ::getuid()) {
          ::close(client);
          return G_SOURCE_CONTINUE;
        }
        g_unix_fd_add(client, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable,
                      new Connection{&guard->on_message_, {}});
        return G_SOURCE_CONTINUE;
      },
      this);
}

SingleInstanceGuard::~SingleInstanceGuard() {
  // The watch goes before the descriptor, or the main loop would poll a closed number that could
  // be reused.
  if (watch_ != 0) g_source_remove(watch_);
  ::close(fd_);
}

}  // namespace qs::platform
