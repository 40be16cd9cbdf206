#include "app/command_worker.h"

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "app/memory_release.h"
#include "app/page_reply.h"
#include "commands/command_table.h"
#include "core/exception_guard.h"

namespace qs::app {

namespace {

bool is_long_file_work(const JsonValue& message) {
  const std::optional<std::string_view> name = commands::called_command(message);
  const commands::CommandRow* row = name ? commands::find_command(*name) : nullptr;
  return row != nullptr && row->long_file_work;
}

}  // namespace

CommandWorker::CommandWorker(std::string db_path, commands::WindowControl* window,
                             commands::ServerControl* server) {
  calls_.thread = std::thread(&CommandWorker::run, this, std::ref(calls_), db_path, window, server);
  file_work_.thread = std::thread(&CommandWorker::run, this, std::ref(file_work_),
                                  std::move(db_path), window, server);
}

CommandWorker::~CommandWorker() { stop(); }

bool CommandWorker::post(JsonValue message, AnswerSink sink, std::size_t message_bytes) {
  Line& line = is_long_file_work(message) ? file_work_ : calls_;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    line.queue.push_back(Call{std::move(message), std::move(sink), message_bytes});
  }
  wake_.notify_all();
  return true;
}

void CommandWorker::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (Line* line : {&calls_, &file_work_}) {
    if (line->thread.joinable()) line->thread.join();
  }
}

void CommandWorker::run(Line& line, std::string db_path, commands::WindowControl* window,
                        commands::ServerControl* server) {
  // Made here so that its connection is opened and used on this thread only.
  commands::CallContext ctx(std::move(db_path), window);
  ctx.set_server_control(server);
  for (;;) {
    Call call;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !line.queue.empty(); });
      if (line.queue.empty()) return;  // stopping, and every posted call answered
      call = std::move(line.queue.front());
      line.queue.pop_front();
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
