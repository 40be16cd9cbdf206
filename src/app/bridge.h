// The page's bridge to the native side: the script that gives the page
// `window.__QS_BRIDGE__` (invoke, send, on) and the messages it posts.
//
// Every message is a JSON object {"key", "op", ...}: "invoke" runs a command
// of the command table ({"cmd", "args"}, served by the commands' door); the
// other ops are the shell's own messages (app/shell_messages.h), sent with
// `send(op, payload)` ({"payload": {...}}): the window buttons, the drag
// region, the link opener, the file dialogs. Each reply is the JSON text
// {"ok": true, "value": <JSON>} or {"ok": false, "error": <text>}; the script
// parses it with the JSON.parse it took at start (so the value's objects keep
// the program's key order) and turns it into a resolved promise or one
// rejected with the plain text.
#pragma once

#include <string>
#include <string_view>

#include "commands/answer_spool.h"
#include "core/json_value.h"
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
  // The whole message as read: "invoke" hands it to the door as it is (the
  // door reads "cmd" and "args"); the shell's own ops read "payload".
  JsonValue message;
};

// Reads one message with the commands' JSON reader (which refuses nesting
// deeper than kMaxJsonDepth before anything walks it) and checks its key.
// A text above the page door's size limits is refused with the door's text
// ("The request is too large: ..."): unread above the largest, once read
// above the bound of the command it calls (commands/door.h). Fails with "Invalid bridge
// message" when it is not such an object, and "Invalid invoke key" when the
// key is missing or wrong.
Result<BridgeMessage> parse_bridge_message(std::string_view json, std::string_view key);

// The link opener's scope: http, https, mailto and tel addresses only.
bool is_openable_url(std::string_view url);

// Reply texts.
// The text around the value of a reply that answers a call.
inline constexpr std::string_view kOkReplyHead = "{\"ok\":true,\"value\":";
inline constexpr std::string_view kOkReplyTail = "}";
std::string reply_ok(std::string_view value_json);
// The reply whose value is the text held in `value`, made in one string
// sized from the file, so that a whole list is held once; the text that
// fails it when the file cannot be read.
Result<std::string> reply_ok(const commands::AnswerSpool& value);
std::string reply_error(std::string_view text);

}  // namespace qs::app
