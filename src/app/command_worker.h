// Runs the page's command calls on a thread of their own, one at a time in
// the order they were posted, so that a call that waits (on another
// program's database lock, on a long report) never holds up the window: the
// page relies on its calls running in the order it made them. Long file
// work (CommandRow::long_file_work: a backup, a restore, an export, an
// upload, which may take minutes) runs on a second thread, in its own
// order, and the calls posted after it are answered meanwhile: the page
// waits for such a call's answer before it acts on its outcome. Each thread
// keeps one CallContext, and so one database connection, for its life.
//
// Each reply is made by page_reply (app/page_reply.h).
//
// Thread safety: post() and stop() may be called from any thread. Answers
// are handed to their sinks on the worker's threads, each thread's in the
// order posted.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "commands/door.h"
#include "core/json_value.h"

namespace qs::app {

class CommandWorker {
 public:
  // Receives one call's reply text (app/bridge.h: {"ok": true, "value"}
  // or {"ok": false, "error"}), on a worker thread, exactly once. An
  // exception it throws is reported on standard error and dropped.
  using AnswerSink = std::function<void(std::string reply)>;

  // Starts the threads. The window commands act on `window`, the LAN server
  // commands on `server` (either may be null); both are called on the
  // worker's threads and must outlive the worker.
  CommandWorker(std::string db_path, commands::WindowControl* window,
                commands::ServerControl* server = nullptr);
  // Stops as stop() does.
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Queues one call message read with parse_json; `sink` gets its answer
  // once it has run. `message_bytes` is the size of the message's text:
  // after a large one the worker hands freed memory back to the system.
  // Returns false, and runs nothing, once stop() has begun.
  bool post(JsonValue message, AnswerSink sink, std::size_t message_bytes = 0);

  // Runs and answers every call already posted, then ends the threads, so
  // a write the page asked for before the program ended is not lost. Later
  // posts are refused. Calling it again does nothing.
  void stop();

 private:
  struct Call {
    JsonValue message;
    AnswerSink sink;
    std::size_t message_bytes = 0;
  };

  // One thread and the calls waiting for it.
  struct Line {
    std::deque<Call> queue;  // guarded by mutex_
    std::thread thread;
  };

  void run(Line& line, std::string db_path, commands::WindowControl* window,
           commands::ServerControl* server);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mutex_
  Line calls_;             // every call but long file work
  Line file_work_;         // long file work
};

}  // namespace qs::app
