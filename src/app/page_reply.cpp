#include "app/page_reply.h"

#include <utility>

#include "app/bridge.h"
#include "commands/answer_spool.h"
#include "commands/command_table.h"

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
  auto spool = commands::AnswerSpool::open(commands::spool_folder(ctx.db_path()));
  if (!spool.ok()) return reply_error(spool.error().text);
  ctx.set_answer_sink(spool->get());
  const commands::CallAnswer answer = commands::serve_call(ctx, commands::Door::kPage, message);
  ctx.set_answer_sink(nullptr);
  if (const auto& failed = (*spool)->failure()) return reply_error(*failed);
  if (answer.kind != commands::CallAnswer::Kind::kOk) return reply_of(answer);
  Result<std::string> reply = reply_ok(**spool);
  return reply.ok() ? std::move(reply).value() : reply_error(reply.error().text);
}

}  // namespace qs::app
