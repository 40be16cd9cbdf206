// The process entry: assembles the desktop shell around the program's
// start-up hook, command handler and window handlers, and gives it the main
// thread for the rest of the process's life.
#include "app/setup.h"
#include "app/window_events.h"
#include "commands/door.h"
#include "core/install_values.h"
#include "platform/linux/desktop_shell.h"

namespace qs::app {

int run(int argc, char** argv) {
  platform::ShellHooks hooks;
  hooks.setup = [](AppHandle& app) -> Status {
    QS_TRY(load_install_values());
    QS_TRY(setup_app(app));
    return {};
  };
  hooks.invoke = [](commands::CallContext& ctx, std::string_view message) {
    return commands::serve_call(ctx, commands::Door::kPage, message);
  };
  hooks.close_requested = handle_close_requested;
  hooks.second_instance = on_second_instance;
  return platform::run_shell(argc, argv, std::move(hooks));
}

}  // namespace qs::app

int main(int argc, char** argv) { return qs::app::run(argc, argv); }
