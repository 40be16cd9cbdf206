// What a call carries besides its message: the database path, the calling
// window and, for a network call, the signed-in account it acts for.
//
// Thread safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs::commands {

// What a command may ask of the window it was called from. The desktop
// layer implements it; tests supply a fake.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  // The page's close button: the window decides (hide to tray or quit).
  virtual void request_close() = 0;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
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
  std::optional<ActingUser> acting_user;
};

}  // namespace qs::commands
