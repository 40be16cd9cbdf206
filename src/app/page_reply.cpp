/*
 * Serves one page call and wraps its outcome as reply text. A whole-register call gets a
 * HeldAnswer as its sink for the length of serve_call; other calls, and those on a context without
 * a database path, take their value from the answer's body.
 */
#include "app/page_reply.h"

#include <optional>
#include <utility>

#include "app/bridge.h"
#include "commands/command_table.h"
#include "commands/held_answer.h"

namespace qs::app {
namespace {

std::string reply_of(const commands::CallAnswer& answer) {
  return answer.kind == commands::CallAnswer::Kind::kOk ? reply_ok(answer.body)
                                                        : reply_error(answer.body);
}

bool lists_whole_register(const JsonValue& message) {
  const std::optional<std::string_view> name = commands::called_command(message);
  const commands::CommandRow* row = name ? commands::find_command(*name) : nullptr;
  return row != nullptr && row->whole_register;
}

}  // namespace

std::string page_reply(commands::CallContext& ctx, const JsonValue& message) {
  if (ctx.db_path().empty() || !lists_whole_register(message)) {
    return reply_of(commands::serve_call(ctx, commands::Door::kPage, message));
  }
  // The holder gets the reply's head and tail at the start, so text that stayed in memory is
  // returned below as the finished reply.
  commands::HeldAnswer text(commands::spool_folder(ctx.db_path()),
                            commands::HeldAnswer::kPageHeldInMemory, {kOkReplyHead, kOkReplyTail});
  ctx.set_answer_sink(&text);
  const commands::CallAnswer answer = commands::serve_call(ctx, commands::Door::kPage, message);
  // Cleared before any return, because `text` ends with this function while `ctx` lives on.
  ctx.set_answer_sink(nullptr);
  // Asked before the answer's kind: a call that ended well still has no usable reply if its text
  // could not be held.
  if (const std::optional<std::string> failed = text.failure()) return reply_error(*failed);
  if (answer.kind != commands::CallAnswer::Kind::kOk) return reply_of(answer);
  if (text.spool() == nullptr) return text.take_held();
  Result<std::string> reply = reply_ok(*text.spool());
  return reply.ok() ? std::move(reply).value() : reply_error(reply.error().text);
}

}  // namespace qs::app
