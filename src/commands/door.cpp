/*
 * Takes a call message from raw text to a CallAnswer for both doors. The text form of serve_call
 * checks the size, parses, checks the size again against the named command's own limit, then hands
 * the parsed message to the other form, which finds the command's row, applies the door's rules
 * and runs it through run_row. A refusal at any step ends the call with an answer whose kind
 * http_status maps to a status code. The CallContext carries the database connection from one call
 * to the next. The parsed form makes no size check, so its caller has to.
 */
#include "commands/door.h"

#include "commands/command_table.h"
#include "core/exception_guard.h"
#include "core/json_value.h"
#include "core/roles.h"
#include "db/database.h"

namespace qs::commands {
namespace {

using Kind = CallAnswer::Kind;

CallAnswer answer(Kind kind, std::string body) { return {kind, std::move(body)}; }

// The largest message the door reads at all.
std::size_t size_limit(Door door) {
  // Before parsing, the command is unknown, so a page message gets the file limit here; the
  // overload taking a row narrows it afterwards.
  return door == Door::kPage ? kMaxPageFileMessageBytes : kMaxNetworkMessageBytes;
}

// The largest message calling `row` (null: no such command).
std::size_t size_limit(Door door, const CommandRow* row) {
  if (door == Door::kNetwork) return kMaxNetworkMessageBytes;
  // An unknown command gets the ordinary page limit, so a 9 MiB page message naming one is
  // answered as too large, not as not found.
  return row != nullptr && row->carries_file ? kMaxPageFileMessageBytes : kMaxPageMessageBytes;
}

std::string too_large_text(std::size_t size, std::size_t limit) {
  return "The request is too large: " + std::to_string(size) + " bytes, the limit is " +
         std::to_string(limit) + " bytes";
}

constexpr const char* kNotACallText =
    "Invalid call message: expected {\"cmd\": text, \"args\": object}";

// The network's access rules: a session where the row needs one, and a
// role at least the row's lowest. The refusals reach the person at the
// counter (the sign-in screen shows the first), so they say what to do and
// never name the command behind the screen.
std::optional<CallAnswer> refuse_access(const CallContext& ctx, const CommandRow& row) {
  const auto& user = ctx.acting_user();
  if (!user) {
    if (ctx.sessions_required() && row.access.session) {
      return answer(Kind::kUnauthorized, "Sign in on this terminal to continue");
    }
    return std::nullopt;
  }
  if (row.access.min_role == Role::kAdmin && !users::is_admin_role(user->role)) {
    return answer(Kind::kForbidden, kAdminOnlyText);
  }
  return std::nullopt;
}

CallAnswer run_row(CallContext& ctx, Door door, const CommandRow& row, const JsonValue& args) {
  // Stays null for a row without a state key, so such a command runs even when no database path is
  // set.
  db::Connection* conn = nullptr;
  if (!row.state_key.empty()) {
    if (ctx.db_path().empty()) {
      return answer(Kind::kFailed, "state `" + std::string(row.state_key) + "` for command `" +
                                       std::string(row.name) +
                                       "` is not registered: the database path is not set up yet");
    }
    auto opened = ctx.connection();
    if (!opened.ok()) return answer(Kind::kFailed, std::move(opened).error().text);
    conn = *opened;
  }
  Call call(conn, ctx.invoke_context());
  const bool network = door == Door::kNetwork;
  CommandOutcome outcome =
      row.run(call, row, network, args,
              network ? JsonWriter::KeyOrder::kSorted : JsonWriter::KeyOrder::kFields);
  switch (outcome.kind) {
    case CommandOutcome::Kind::kOk:
      return answer(Kind::kOk, std::move(outcome.text));
    case CommandOutcome::Kind::kBadArguments:
      return answer(Kind::kBadArguments, std::move(outcome.text));
    case CommandOutcome::Kind::kForbidden:
      return answer(Kind::kForbidden, std::move(outcome.text));
    case CommandOutcome::Kind::kFailed:
      break;
  }
  return answer(Kind::kFailed, std::move(outcome.text));
}

}  // namespace

CallContext::CallContext(std::string db_path, WindowControl* window, db::MemoryMap map)
    : map_(map) {
  invoke_.db_path = std::move(db_path);
  invoke_.window = window;
}

CallContext::~CallContext() = default;

Result<db::Connection*> CallContext::connection() {
  if (!conn_) {
    // A failed open returns from here before conn_ is set, which is what lets a later call retry.
    // The pointer handed out on success still belongs to the context.
    QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(invoke_.db_path, map_));
    conn_ = std::make_unique<db::Connection>(std::move(conn));
  }
  return conn_.get();
}

int http_status(CallAnswer::Kind kind) {
  switch (kind) {
    case Kind::kOk:
      return 200;
    case Kind::kMalformed:
    case Kind::kNotServed:
    case Kind::kBadArguments:
      return 400;
    case Kind::kUnauthorized:
      return 401;
    case Kind::kForbidden:
      return 403;
    case Kind::kNotFound:
      return 404;
    case Kind::kTooLarge:
      return 413;
    case Kind::kFailed:
      break;
  }
  return 500;
}

std::optional<CallAnswer> refuse_oversized(Door door, std::size_t size) {
  const std::size_t limit = size_limit(door);
  // A message of exactly the limit passes: on the network door 2097152 bytes are taken and 2097153
  // refused.
  if (size <= limit) return std::nullopt;
  return answer(Kind::kTooLarge, too_large_text(size, limit));
}

std::optional<CallAnswer> refuse_oversized(Door door, std::size_t size, const JsonValue& message) {
  const std::optional<std::string_view> called = called_command(message);
  // For the network door the limit is the same as before parsing, so this check can only add
  // refusals for page messages.
  const std::size_t limit = size_limit(door, called ? find_command(*called) : nullptr);
  if (size <= limit) return std::nullopt;
  return answer(Kind::kTooLarge, too_large_text(size, limit));
}

CallAnswer serve_call(CallContext& ctx, Door door, std::string_view message) {
  if (auto refused = refuse_oversized(door, message.size())) return std::move(*refused);
  // Declared outside the try so the result outlives it; the placeholder error is never reported,
  // since parsing either replaces it or the catch returns.
  Result<JsonValue> parsed = Error{""};
  try {
    parsed = parse_json(message);
  } catch (...) {  // memory ran out reading a message within the size limit
    report_current_exception("reading a call message");
    return answer(Kind::kFailed, "The call could not be read");
  }
  if (!parsed.ok()) {
    return answer(Kind::kMalformed,
                  door == Door::kNetwork
                      ? "Failed to parse the request body as JSON: " + parsed.error().text
                      : std::string(kNotACallText));
  }
  if (auto refused = refuse_oversized(door, message.size(), parsed.value())) {
    return std::move(*refused);
  }
  return serve_call(ctx, door, parsed.value());
}

std::optional<std::string_view> called_command(const JsonValue& message) {
  if (message.kind != JsonValue::Kind::kObject) return std::nullopt;
  const auto cmd = message.find("cmd");
  // A repeated "cmd" is refused rather than resolved, so there is no doubt which command was
  // meant. The returned view points at the message's text and must not outlive it.
  if (cmd.size() != 1 || cmd[0].value.kind != JsonValue::Kind::kString) return std::nullopt;
  return cmd[0].value.text;
}

CallAnswer serve_call(CallContext& ctx, Door door, const JsonValue& message) {
  const std::optional<std::string_view> called = called_command(message);
  if (!called) return answer(Kind::kMalformed, kNotACallText);
  // Made before the try because the catch block names the command too.
  const std::string name(*called);
  const auto args = message.find("args");
  static const JsonValue kNull;
  // Unlike "cmd", a repeated "args" is accepted and the last one counts. Missing arguments become
  // a shared default value, static so that the reference stays valid.
  const JsonValue& args_value = args.empty() ? kNull : args.back().value;
  try {
    const CommandRow* row = find_command(name);
    if (door == Door::kPage) {
      if (row == nullptr) return answer(Kind::kNotFound, "Command " + name + " not found");
      if (row->csv_answer) {
        return answer(Kind::kNotServed, "Command " + name + " is served to client terminals only");
      }
    } else {
      // Unknown and unserved commands get the same answer, so a terminal can't tell from it which
      // commands exist.
      if (row == nullptr || !row->served) {
        return answer(Kind::kNotServed,
                      "Command " + name + " is not exposed over local network server");
      }
      // Access is settled before run_row, so a refused call neither opens the database nor reads
      // its arguments.
      if (auto refused = refuse_access(ctx, *row)) return std::move(*refused);
    }
    return run_row(ctx, door, *row, args_value);
  } catch (...) {
    // Whatever a body throws, of any type, ends that call only.
    report_current_exception("command " + name);
    return answer(Kind::kFailed, "Command " + name + " failed unexpectedly");
  }
}

}  // namespace qs::commands
