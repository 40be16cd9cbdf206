// The process entry: assembles the desktop shell around the program's
// start-up hook and window handlers, and gives it the main thread for the
// rest of the process's life.
#include "app/memory_release.h"
#include "app/setup.h"
#include "app/window_events.h"
#include "core/install_values.h"
#include "platform/linux/desktop_shell.h"

namespace qs::app {

int run(int argc, char** argv) {
  map_large_blocks_apart();
  platform::ShellHooks hooks;
  hooks.setup = [](AppHandle& app) -> Status {
    QS_TRY(load_install_values());
    QS_TRY(setup_app(app));
    return {};
  };
  hooks.close_requested = handle_close_requested;
  hooks.second_instance = on_second_instance;
  return platform::run_shell(argc, argv, std::move(hooks));
}

}  // namespace qs::app

int main(int argc, char** argv) { return qs::app::run(argc, argv); }
