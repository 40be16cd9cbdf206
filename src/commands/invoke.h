// What a call carries besides its message: the database path, the calling
// window and, for a network call, the signed-in account it acts for.
//
// Thread safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qs {
class JsonSink;
}

namespace qs::commands {

// What a command may ask of the window it was called from. The desktop
// layer implements it; tests supply a fake. Called on the thread that serves
// the call (the page's command worker): the desktop layer hands the work to
// the window's own thread and returns at once.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  // The page's close button: the window decides (hide to tray or quit).
  virtual void request_close() = 0;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
};

// The LAN server's port when none is given.
inline constexpr uint16_t kDefaultServerPort = 7890;

// The process's LAN server, as the page's three server commands see it. The
// network layer implements it; tests supply a fake.
//
// Thread safety: every member may be called from any thread.
class ServerControl {
 public:
  virtual ~ServerControl() = default;
  // Stops the running server, if any, and starts one on `port` (0: a port
  // the system picks). Fails with a text naming the port and the system's
  // reason when it cannot be bound; no server runs then.
  virtual Status start(uint16_t port) = 0;
  // Stops accepting at once; requests in progress still get their answers,
  // but for whole lists being sent, which end. Does nothing when no server
  // runs.
  virtual void stop() = 0;
  // True while a started server has not been stopped and has not failed.
  virtual bool running() const = 0;
  // The text of the last start when it failed (the program's own start at
  // launch included) and no start or stop came after it; nothing otherwise.
  virtual std::optional<std::string> start_failure() const { return std::nullopt; }
};

// The signed-in account a network call acts for, taken from its session
// token, never from its arguments.
struct ActingUser {
  int64_t id = 0;
  std::string role;
};

struct InvokeContext {
  std::string db_path;              // the registered database path
  WindowControl* window = nullptr;  // null where there is no window
  ServerControl* server = nullptr;  // null where the LAN server cannot be run
  std::optional<ActingUser> acting_user;
  // Set by the doors for a whole list, whose answer is too large to hold
  // whole (the file it is spooled into, commands/answer_spool.h): a
  // successful call's JSON text goes there as it is written, and the
  // answer's own text stays empty.
  JsonSink* answer_sink = nullptr;
};

}  // namespace qs::commands
