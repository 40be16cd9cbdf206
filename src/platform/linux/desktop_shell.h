// The desktop shell on Linux: a frameless GTK 3 window holding a WebKitGTK
// web view that shows the embedded front end from app://local (the window:
// main_window.h, the scheme: app_scheme.h), the page's bridge and its
// command worker (page_bridge.h), native dialogs (dialogs.h), the tray icon
// (tray.h), printing (print.h) and the single-instance hand-over
// (single_instance.h).
//
// Every GTK and WebKit call of the program lives in src/platform/linux/.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.h"
#include "app/window_events.h"
#include "commands/invoke.h"
#include "core/result.h"
#include "db/init_database.h"

namespace qs::platform {

// What the program plugs into the shell.
struct ShellHooks {
  // Runs once on a thread of its own as soon as the main window shows the
  // page (and its splash): the start's work that needs no window, such as
  // bringing the database up to date, which may take a minute. It may tell
  // `progress` how far an upgrade has come, from that thread; the page's
  // splash shows it. Its error ends the process. Null: nothing to do.
  std::function<Status(const db::UpgradeProgress& progress)> prepare;
  // Runs once on the main thread after `prepare` succeeded, before any page
  // call, tray event or window-event handler is served.
  std::function<Status(app::AppHandle&)> setup;
  // This program's LAN server, asked once the set-up hook has run; the
  // page's server commands act on it.
  std::function<commands::ServerControl*()> lan_server;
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
  // A test program's folder where every save dialog answers at once with
  // the suggested file name. Empty in the program.
  std::string save_folder;
};

// Runs the program: single-instance check, display, window, event loop. In
// the loop, the `prepare` hook runs on its own thread, then the set-up hook
// and the command worker (on the database path the set-up hook registered)
// on the main thread; the page's calls made before wait for the worker. At
// the end the worker runs the calls the page has already made.
// Returns the process's exit code: 0 for a normal end and for a start that
// handed over to the running instance; non-zero after a fatal start-up
// failure, whose one line has been written to standard error.
int run_shell(int argc, char** argv, ShellHooks hooks);

}  // namespace qs::platform
