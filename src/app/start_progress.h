// How far the program's start has come, for the page's splash: the set-up
// thread writes it, and the shell's "start.progress" message reads it while
// the page's commands still wait for the start to end.
#pragma once

#include <mutex>
#include <string>

namespace qs::app {

struct StartProgress {
  bool ready = false;  // the start is done: the page's commands are served
  // While the shop's database is brought up to date: `done` of `total`
  // long pieces of work are finished. `total` is 0 when no upgrade runs.
  int done = 0;
  int total = 0;
};

// {"ready": <bool>, "done": <n>, "total": <n>}
std::string start_progress_json(const StartProgress& progress);

// The latest progress. Thread safety: any thread.
class StartProgressBoard {
 public:
  void set(const StartProgress& progress) {
    const std::lock_guard<std::mutex> lock(mutex_);
    progress_ = progress;
  }
  StartProgress get() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
  }

 private:
  mutable std::mutex mutex_;
  StartProgress progress_;  // guarded by mutex_
};

}  // namespace qs::app
