// The LAN server's life: one listening server on its own thread (LanServer)
// and the process's one slot for it (LanServerSlot), which the page's start,
// stop and status commands control.
//
// The port is bound alone (SO_REUSEADDR, never SO_REUSEPORT): while another
// socket holds it, a start fails and the status reads false. A stop closes
// the listening socket at once; requests in progress still get their
// answers, and idle keep-alive connections close within the keep-alive time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/invoke.h"
#include "core/result.h"
#include "network/lan_api.h"

namespace qs::network {

struct LanServerOptions {
  LanApiOptions api;
  std::string address = "0.0.0.0";               // every IPv4 interface
  uint16_t port = commands::kDefaultServerPort;  // 0: a port the system picks
  // Each connection holds a worker for its life (keep-alive included).
  std::size_t worker_threads = 32;
};

// One server: bound when made, serving on its own thread until stopped.
//
// Thread safety: stop(), serving() and port() may be called from any
// thread.
class LanServer {
 public:
  // Binds the port and starts serving. Fails with a text naming the address
  // and port when the port cannot be bound.
  static Result<std::unique_ptr<LanServer>> start(LanServerOptions options);
  // Stops, then waits until every connection has closed.
  ~LanServer();
  LanServer(const LanServer&) = delete;
  LanServer& operator=(const LanServer&) = delete;

  // Stops accepting; returns without waiting for open connections.
  void stop();
  // True until stopped, or until serving ended by itself.
  bool serving() const;
  // True once the serving thread has ended (every connection closed).
  bool finished() const;
  uint16_t port() const;

 private:
  struct State;
  explicit LanServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The process's one LAN server, as the page's commands see it.
//
// Thread safety: every member may be called from any thread; one lock
// guards the slot and is never held while waiting on a connection.
class LanServerSlot final : public commands::ServerControl {
 public:
  // `base` gives everything but the port.
  explicit LanServerSlot(LanServerOptions base);
  // Stops the server and waits for every connection to close.
  ~LanServerSlot() override;

  void start(uint16_t port) override;
  void stop() override;
  bool running() const override;

  // The bound port of the running server (port 0 picks one).
  std::optional<uint16_t> port() const;

 private:
  // Moves the running server to the stopping list; forgets the ones whose
  // connections have all closed.
  void retire_locked();

  const LanServerOptions base_;
  mutable std::mutex mu_;
  std::unique_ptr<LanServer> current_;
  std::vector<std::unique_ptr<LanServer>> stopping_;
};

}  // namespace qs::network
