#include "commands/door.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "commands/argument_errors.h"
#include "commands/command_table.h"
#include "commands/json_value.h"
#include "db/database.h"

namespace qs::commands {
namespace {

using Kind = CallAnswer::Kind;

CallAnswer answer(Kind kind, std::string body) { return {kind, std::move(body)}; }

std::size_t size_limit(Door door) {
  return door == Door::kPage ? kMaxPageMessageBytes : kMaxNetworkMessageBytes;
}

std::string too_large_text(std::size_t size, std::size_t limit) {
  return "The request is too large: " + std::to_string(size) + " bytes, the limit is " +
         std::to_string(limit) + " bytes";
}

constexpr const char* kNotACallText =
    "Invalid call message: expected {\"cmd\": text, \"args\": object}";

CallAnswer run_row(CallContext& ctx, Door door, const CommandRow& row, const JsonValue* args) {
  const InvokeContext& ictx = ctx.invoke_context();
  if (Status state = require_state(row, ictx); !state.ok()) {
    return answer(Kind::kFailed, state.error().text);
  }
  static const JsonValue kNull;
  CommandOutcome outcome = door == Door::kPage ? row.page(ictx, row.name, args ? *args : kNull)
                                               : row.network(ictx, args ? *args : kNull);
  switch (outcome.kind) {
    case CommandOutcome::Kind::kBadArguments:
      return answer(Kind::kBadArguments, std::move(outcome.error));
    case CommandOutcome::Kind::kFailed:
      return answer(Kind::kFailed, std::move(outcome.error));
    case CommandOutcome::Kind::kOk:
      break;
  }
  // Texts read from the database are not checked for UTF-8 on the way in;
  // replace a bad byte rather than fail the whole answer.
  if (door == Door::kPage) {
    return answer(Kind::kOk, outcome.result.dump(-1, ' ', false,
                                                 nlohmann::ordered_json::error_handler_t::replace));
  }
  const nlohmann::json sorted(outcome.result);
  return answer(Kind::kOk,
                sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

CallContext::CallContext(std::string db_path, WindowControl* window) {
  invoke_.db_path = std::move(db_path);
  invoke_.window = window;
}

CallContext::~CallContext() = default;

Result<db::Connection*> CallContext::connection() {
  if (!conn_) {
    QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(invoke_.db_path));
    conn_ = std::make_unique<db::Connection>(std::move(conn));
  }
  return conn_.get();
}

CallAnswer serve_call(CallContext& ctx, Door door, std::string_view message) {
  const std::size_t limit = size_limit(door);
  if (message.size() > limit) return answer(Kind::kTooLarge, too_large_text(message.size(), limit));
  auto parsed = parse_json(message);
  if (!parsed.ok()) {
    return answer(Kind::kMalformed, door == Door::kNetwork
                                        ? "Failed to parse the request body as JSON: " +
                                              parsed.error().text
                                        : std::string(kNotACallText));
  }
  return serve_call(ctx, door, parsed.value());
}

CallAnswer serve_call(CallContext& ctx, Door door, const JsonValue& message) {
  const auto cmd = message.find("cmd");
  if (message.kind != JsonValue::Kind::kObject || cmd.size() != 1 ||
      cmd[0].value.kind != JsonValue::Kind::kString) {
    return answer(Kind::kMalformed, kNotACallText);
  }
  const std::string& name = cmd[0].value.text;
  const auto args = message.find("args");
  const JsonValue* args_value = args.empty() ? nullptr : &args.back().value;
  try {
    const CommandRow* row = find_command(name);
    if (door == Door::kPage) {
      if (row == nullptr) return answer(Kind::kNotFound, "Command " + name + " not found");
    } else if (row == nullptr || row->network == nullptr) {
      return answer(Kind::kNotServed, "Command " + name + " is not exposed over local network server");
    }
    return run_row(ctx, door, *row, args_value);
  } catch (const std::exception&) {
    return answer(Kind::kFailed, "Command " + name + " failed unexpectedly");
  }
}

}  // namespace qs::commands
