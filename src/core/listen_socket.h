// The socket options of this program's HTTP servers on cpp-httplib (the
// test host, the cloud drive's sign-in listener, the tests' fakes), set on
// the listening socket through the library's socket options callback;
// accepted connections inherit them.
#pragma once

namespace qs {

// Binds the port alone: SO_REUSEADDR (a restart may bind while old
// connections linger in TIME_WAIT), and never the library's default
// SO_REUSEPORT, which would let a second server share the port. Sends each
// answer at once (TCP_NODELAY): without it, the second answer on a
// kept-alive connection waits ~40 ms for the peer's delayed acknowledgement.
// Failures are ignored: the server then works, only slower or less alone.
// Thread safety: any thread.
void set_listen_socket_options(int sock);

}  // namespace qs
