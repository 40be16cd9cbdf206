// Handing work to the GTK main thread from another thread (the command
// worker): GTK and WebKit may be touched on the main thread only.
//
// Thread safety: run_on_main may be called from any thread.
#pragma once

#include <glib.h>

#include <utility>

namespace qs::platform {

// Runs `task` on the main thread at the loop's next turn, after the tasks
// posted before it. Never runs it on the calling thread, even when the loop
// has ended; a task posted after the loop has ended never runs.
template <typename Task>
void run_on_main(Task task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

}  // namespace qs::platform
