#include "app/page_reply.h"

#include <filesystem>
#include <memory>
#include <optional>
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

// A whole list's text as its rows are read: in memory while it is small,
// so that a day's or a month's list costs no file, and in a file of its own
// (commands/answer_spool.h) once it passes kHeldInMemory, so that a large
// one is held once, in the file, until its reply is made.
class PageAnswer final : public JsonSink {
 public:
  static constexpr std::size_t kHeldInMemory = std::size_t{1} << 20;

  explicit PageAnswer(std::filesystem::path folder) : folder_(std::move(folder)) {}

  bool take(std::string_view text) override {
    if (failure_) return false;
    if (!spool_) {
      if (held_.size() + text.size() <= kHeldInMemory) {
        held_ += text;
        return true;
      }
      auto spool = commands::AnswerSpool::open(folder_);
      if (!spool.ok()) {
        failure_ = spool.error().text;
        return false;
      }
      spool_ = std::move(spool).value();
      const bool moved = spool_->take(held_);
      std::string().swap(held_);
      if (!moved) return false;
    }
    return spool_->take(text);
  }

  // Why the text is not whole; nothing while it is.
  std::optional<std::string> failure() const {
    return failure_ || !spool_ ? failure_ : spool_->failure();
  }

  Result<std::string> reply() const { return spool_ ? reply_ok(*spool_) : reply_ok(held_); }

 private:
  const std::filesystem::path folder_;
  std::string held_;
  std::unique_ptr<commands::AnswerSpool> spool_;
  std::optional<std::string> failure_;
};

}  // namespace

std::string page_reply(commands::CallContext& ctx, const JsonValue& message) {
  if (ctx.db_path().empty() || !lists_whole_register(message)) {
    return reply_of(commands::serve_call(ctx, commands::Door::kPage, message));
  }
  PageAnswer text(commands::spool_folder(ctx.db_path()));
  ctx.set_answer_sink(&text);
  const commands::CallAnswer answer = commands::serve_call(ctx, commands::Door::kPage, message);
  ctx.set_answer_sink(nullptr);
  if (const std::optional<std::string> failed = text.failure()) return reply_error(*failed);
  if (answer.kind != commands::CallAnswer::Kind::kOk) return reply_of(answer);
  Result<std::string> reply = text.reply();
  return reply.ok() ? std::move(reply).value() : reply_error(reply.error().text);
}

}  // namespace qs::app
