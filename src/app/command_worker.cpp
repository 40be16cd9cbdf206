#include "app/command_worker.h"

#include <utility>

#include "app/bridge.h"
#include "app/memory_release.h"
#include "commands/answer_spool.h"
#include "commands/command_table.h"
#include "core/exception_guard.h"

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

}  // namespace

CommandWorker::CommandWorker(std::string db_path, commands::WindowControl* window,
                             commands::ServerControl* server)
    : thread_(&CommandWorker::run, this, std::move(db_path), window, server) {}

CommandWorker::~CommandWorker() { stop(); }

bool CommandWorker::post(JsonValue message, AnswerSink sink, std::size_t message_bytes) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(Call{std::move(message), std::move(sink), message_bytes});
  }
  wake_.notify_one();
  return true;
}

void CommandWorker::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void CommandWorker::run(std::string db_path, commands::WindowControl* window,
                        commands::ServerControl* server) {
  // Made here so that its connection is opened and used on this thread only.
  commands::CallContext ctx(std::move(db_path), window);
  ctx.set_server_control(server);
  for (;;) {
    Call call;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and every posted call answered
      call = std::move(queue_.front());
      queue_.pop_front();
    }
    // serve_call never throws; a sink that does loses its own answer only,
    // and the calls behind it are still served.
    run_guarded("answering a page call", [&] { call.sink(page_reply(ctx, call.message)); });
    if (call.message_bytes >= kLargeMessageBytes) {
      call = Call{};  // the message's memory is freed before it is handed back
      release_freed_memory();
    }
  }
}

}  // namespace qs::app
