// The one door through which every call reaches the command table: the
// window's bridge, the headless test host and the LAN server all hand a call
// message {"cmd": NAME, "args": ...} to serve_call and turn its answer into
// their own reply (a resolved or rejected promise, an HTTP status).
//
// serve_call never throws: an unexpected exception of any type inside a
// command becomes a kFailed answer with a short text (and a line on standard
// error), so a fault in one command never ends the program.
//
// Thread safety: serve_call may run on several threads at once, each with its
// own CallContext. A CallContext belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/invoke.h"
#include "core/json_value.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::commands {

enum class Door : uint8_t {
  kPage,     // the app's own page: camelCase argument keys, results in field order
  kNetwork,  // a client terminal: snake_case Args records, results with keys in byte order
};

// Messages larger than this are refused: a network message before it is
// parsed, a page message once its command is known.
inline constexpr std::size_t kMaxPageMessageBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMaxNetworkMessageBytes = std::size_t{2} << 20;
// The page's file writes (CommandRow::carries_file) take a whole file in one
// message: a text of 256 MiB with room for its JSON escapes, or 256 MiB of
// bytes in Base64 (341 MiB). No page message above this is parsed.
inline constexpr std::size_t kMaxPageFileMessageBytes = std::size_t{400} << 20;

// What a call runs with. A worker thread makes one and keeps it, so its
// database connection is opened once (pragmas set once) and reused.
class CallContext {
 public:
  // `db_path` empty: commands that need the database refuse with the
  // not-registered text.
  // `map`: how the connection it opens reads the file.
  explicit CallContext(std::string db_path, WindowControl* window = nullptr,
                       db::MemoryMap map = db::MemoryMap::kWholeFile);
  ~CallContext();
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;

  const std::string& db_path() const { return invoke_.db_path; }
  WindowControl* window() const { return invoke_.window; }

  // The signed-in account of a network call, set by the LAN server from the
  // call's session before serve_call and cleared after. Absent for the page.
  void set_acting_user(std::optional<ActingUser> user) { invoke_.acting_user = std::move(user); }
  const std::optional<ActingUser>& acting_user() const { return invoke_.acting_user; }

  // Where the next calls' answers are written as they are made (see
  // InvokeContext::answer_sink); null: into the answer. Set by the doors
  // around one call of a whole list.
  void set_answer_sink(JsonSink* sink) { invoke_.answer_sink = sink; }

  // The LAN server that the page's server commands control; none by
  // default (the network door never gets one).
  void set_server_control(ServerControl* server) { invoke_.server = server; }

  // The LAN server turns this on: then a network call to a command that
  // needs a session is refused unless an acting user is set. Off for the
  // page and for tests of the network door.
  void set_sessions_required(bool on) { sessions_required_ = on; }
  bool sessions_required() const { return sessions_required_; }

  // The thread's connection, opened on first use. After a failed open the
  // next call tries again. Returns SQLite's text when the open fails.
  Result<db::Connection*> connection();

  const InvokeContext& invoke_context() const { return invoke_; }

 private:
  InvokeContext invoke_;
  db::MemoryMap map_;
  std::unique_ptr<db::Connection> conn_;
  bool sessions_required_ = false;
};

struct CallAnswer {
  enum class Kind : uint8_t {
    kOk,            // body: the result as compact JSON text
    kMalformed,     // the message is not a call message (not JSON, no "cmd")
    kTooLarge,      // the message exceeds the door's size limit
    kNotFound,      // no such command (page door)
    kNotServed,     // the command is not served over the network
    kBadArguments,  // the arguments could not be read; nothing ran
    kUnauthorized,  // the command needs a signed-in session and the call has none
    kForbidden,     // the session's role is below the command's lowest role
    kFailed,        // the command refused or failed
  };
  Kind kind = Kind::kOk;
  // kOk: JSON text (empty when it went to the context's answer sink);
  // otherwise the error text the caller is shown
  std::string body;
};

// The HTTP status with which the network answers: 200, 400 (malformed, not
// served, bad arguments), 401, 403, 404 (not found), 413 or 500 (failed).
int http_status(CallAnswer::Kind kind);

// The door's refusal of a message of `size` bytes before it is parsed, or
// nothing when the door takes any message that large. A caller that reads
// the message itself (the window's bridge, an HTTP layer that refuses a body
// before reading it) refuses with the same answer.
std::optional<CallAnswer> refuse_oversized(Door door, std::size_t size);
// The same once the message is parsed: its refusal when it is larger than
// the command it calls takes (kMaxPageMessageBytes unless it carries a
// file), or nothing. serve_call of a text applies both; a caller that parses
// the message itself applies this one before serving it.
std::optional<CallAnswer> refuse_oversized(Door door, std::size_t size, const JsonValue& message);

// The command a call message names ("cmd", given once as a string), or
// nothing when the message is not a call message.
std::optional<std::string_view> called_command(const JsonValue& message);

// Serves one call message given as JSON text. Refuses a text above the
// door's size limit without reading it.
CallAnswer serve_call(CallContext& ctx, Door door, std::string_view message);
// Serves one call message already parsed with parse_json (the bridge reads
// its own fields from the same parse). Members other than "cmd" and "args"
// are ignored.
CallAnswer serve_call(CallContext& ctx, Door door, const JsonValue& message);

}  // namespace qs::commands
