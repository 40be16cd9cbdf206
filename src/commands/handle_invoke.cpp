#include "commands/argument_errors.h"
#include "commands/command_table.h"
#include "commands/invoke.h"

namespace qs::commands {

InvokeReply handle_invoke(const InvokeContext& ctx, std::string_view name,
                          std::string_view args_json) {
  const CommandRow* row = find_command(name);
  if (row == nullptr) return {InvokeStatus::kNotFound, {}};
  if (Status state = require_state(*row, ctx); !state.ok()) {
    return {InvokeStatus::kRejected, state.error().text};
  }
  JsonValue payload;  // an empty text means no arguments
  if (!args_json.empty()) {
    auto parsed = parse_json(args_json);
    if (!parsed.ok()) {
      return {InvokeStatus::kRejected, unreadable_payload_text(row->name, parsed.error().text)};
    }
    payload = std::move(parsed).value();
  }
  CommandOutcome outcome = row->page(ctx, row->name, payload);
  if (outcome.kind != CommandOutcome::Kind::kOk) {
    return {InvokeStatus::kRejected, std::move(outcome.error)};
  }
  // Texts read from the database are not checked for UTF-8 on the way in;
  // replace a bad byte rather than fail the whole answer.
  return {InvokeStatus::kOk,
          outcome.result.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

}  // namespace qs::commands
