// The two doors through which commands reach their bodies: the page's bridge
// (handle_invoke) and the LAN server (dispatch_network_command). Both read the
// raw JSON text of the arguments themselves, so that duplicate keys and the
// exact argument-error texts are handled in one place.
//
// Thread safety: both functions keep no state between calls and may run on
// any thread; each call opens its own database connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs::commands {

struct JsonValue;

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

enum class InvokeStatus {
  kOk,        // body is the JSON result text
  kRejected,  // body is the command's error text (plain)
  kNotFound,  // no such command; the caller answers "Command {name} not found"
};

struct InvokeReply {
  InvokeStatus status = InvokeStatus::kNotFound;
  std::string body;
};

// Runs one call from the page: `args_json` is the JSON object of camelCase
// argument keys as the page sent it (empty: no arguments). kOk carries the
// result as compact JSON text with record keys in field order; kRejected the
// plain text of an argument fault ("invalid args `{key}` for command
// `{name}`: ...") or of the command's failure; kNotFound an empty body.
InvokeReply handle_invoke(const InvokeContext& ctx, std::string_view name,
                          std::string_view args_json);

// The LAN server's answer to one invoke request.
struct NetworkReply {
  // 200 with a JSON body; 400 with a plain-text body for a command that is
  // not served or arguments that cannot be read; 500 with the command's own
  // error text when its body fails.
  int status = 200;
  std::string body;
  std::string content_type;  // "application/json" or "text/plain; charset=utf-8"
};

// Runs one `{"cmd","args"}` request from a client terminal: `args_json` is
// the text of `args` ("null" when absent), read as the command's snake_case
// Args record. Commands that act on the local machine only answer 400
// "Command {name} is not exposed over local network server".
NetworkReply dispatch_network_command(const InvokeContext& ctx, std::string_view cmd,
                                      std::string_view args_json);
// The same, for a server that has already parsed the request body with
// parse_json (commands/json_value.h), which keeps a key written twice.
NetworkReply dispatch_network_command(const InvokeContext& ctx, std::string_view cmd,
                                      const JsonValue& args);

}  // namespace qs::commands
