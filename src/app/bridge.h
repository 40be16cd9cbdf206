// The page's bridge to the native side: the script that gives the page
// `window.__QS_BRIDGE__` (invoke, send, on), the messages it posts, and
// which of the shell's own operations the page may use.
//
// Every message is a JSON object {"key", "op", ...}: "invoke" runs a command
// of the command table ({"cmd", "args"}); the other ops are the shell's own
// messages, sent with `send(op, payload)` ({"payload": {...}}): the window
// buttons, the drag region, the link opener, the file dialogs. Each reply is
// {"ok": true, "value": <JSON>} or {"ok": false, "error": <text>}; the script
// turns it into a resolved promise or one rejected with the plain text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qs::app {

// The name of the script message handler the page posts to.
inline constexpr const char* kBridgeHandlerName = "sudvance";
// The script injected at document start into the app's own page. `key` is
// the per-run invoke key (Z85: no quote or backslash).
std::string shell_bridge_script(std::string_view key);

// The script that tells the page about its window: a "sudvance-shell" DOM
// event whose detail.event is "resized", "close-requested" or
// "hidden-to-tray"; the bridge script hands it to the `on` listeners.
std::string shell_event_script(std::string_view event);

struct BridgeMessage {
  std::string op;
  std::string cmd;         // "invoke" only
  std::string args_json;   // "invoke" only: the arguments object as JSON text
  nlohmann::json payload;  // the whole message, for the shell's own ops
};

// The member `key` of `object` when both are JSON objects, else an empty
// object: the page's optional payloads and options may be anything, and
// reading fields of a non-object would throw.
nlohmann::json object_member(const nlohmann::json& object, std::string_view key);

// Reads one message and checks its key. Fails with "Invalid bridge message"
// when it is not such an object, and "Invalid invoke key" when the key is
// missing or wrong.
Result<BridgeMessage> parse_bridge_message(std::string_view json, std::string_view key);

enum class ShellOpAccess { kGranted, kDenied, kUnknown };

// Whether the page may use one of the shell's operations ("window.minimize",
// "shell.open_url", ...). Showing, hiding, focusing the window, its setters,
// notifications and opening local paths are denied.
ShellOpAccess shell_op_access(std::string_view op);

// "Command <name> not allowed by ACL" / "Command <name> not found".
std::string not_allowed_text(std::string_view name);
std::string not_found_text(std::string_view name);

// The link opener's scope: http, https, mailto and tel addresses only.
bool is_openable_url(std::string_view url);

// Reply texts.
std::string reply_ok(std::string_view value_json);
std::string reply_error(std::string_view text);

}  // namespace qs::app
