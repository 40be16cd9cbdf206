#include "app/command_worker.h"

#include <utility>

#include "app/memory_release.h"
#include "app/page_reply.h"
#include "core/exception_guard.h"

namespace qs::app {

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
