#include <nlohmann/json.hpp>

#include "commands/command_table.h"
#include "commands/invoke.h"

namespace qs::commands {
namespace {

constexpr const char* kJsonType = "application/json";
constexpr const char* kTextType = "text/plain; charset=utf-8";

NetworkReply text_reply(int status, std::string text) {
  return {status, std::move(text), kTextType};
}

}  // namespace

NetworkReply dispatch_network_command(const InvokeContext& ctx, std::string_view cmd,
                                      const JsonValue& args) {
  const CommandRow* row = find_command(cmd);
  if (row == nullptr || row->network == nullptr) {
    std::string text = "Command ";
    text.append(cmd);
    text += " is not exposed over local network server";
    return text_reply(400, std::move(text));
  }
  if (Status state = require_state(*row, ctx); !state.ok()) {
    return text_reply(500, state.error().text);
  }
  CommandOutcome outcome = row->network(ctx, args);
  switch (outcome.kind) {
    case CommandOutcome::Kind::kBadArguments:
      return text_reply(400, std::move(outcome.error));
    case CommandOutcome::Kind::kFailed:
      return text_reply(500, std::move(outcome.error));
    case CommandOutcome::Kind::kOk:
      break;
  }
  // The network answers every object with its keys in byte order.
  const nlohmann::json sorted(outcome.result);
  return {200, sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType};
}

NetworkReply dispatch_network_command(const InvokeContext& ctx, std::string_view cmd,
                                      std::string_view args_json) {
  auto args = parse_json(args_json.empty() ? std::string_view("null") : args_json);
  if (!args.ok()) {
    return text_reply(400, "Failed to parse the request body as JSON: " + args.error().text);
  }
  return dispatch_network_command(ctx, cmd, args.value());
}

}  // namespace qs::commands
