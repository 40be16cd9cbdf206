// The desktop shell on Linux: a frameless GTK 3 window holding a WebKitGTK
// web view that shows the embedded front end from app://local, the page's
// command bridge, native alert/confirm boxes and file dialogs, the link
// opener, printing (print.h), the tray icon and the single-instance
// hand-over.
//
// Every GTK and WebKit call of the program lives in src/platform/linux/.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.h"
#include "app/window_events.h"
#include "commands/door.h"
#include "core/result.h"

namespace qs::platform {

// What the program plugs into the shell.
struct ShellHooks {
  // Runs once after the main window exists, before any page call is served.
  std::function<Status(app::AppHandle&)> setup;
  // Serves one call message of the page.
  std::function<commands::CallAnswer(commands::CallContext&, std::string_view message)> invoke;
  // Decides a close request of the main window.
  std::function<app::CloseOutcome(app::AppHandle&, app::MainWindow&)> close_requested;
  // A later start handed over its arguments and working folder.
  std::function<void(app::AppHandle&, const std::vector<std::string>& args, const std::string& cwd)>
      second_instance;
  // Added to the page after the bridge script: a test program's way to
  // drive the page. Empty in the program.
  std::string extra_page_script;
  // A test program's folder that receives every print as a PDF file,
  // without a dialog. Empty in the program.
  std::string print_folder;
};

// Runs the program: single-instance check, display, window, set-up hook,
// event loop. Returns the process's exit code: 0 for a normal end and for a
// start that handed over to the running instance; non-zero after a fatal
// start-up failure, whose one line has been written to standard error.
int run_shell(int argc, char** argv, ShellHooks hooks);

}  // namespace qs::platform
