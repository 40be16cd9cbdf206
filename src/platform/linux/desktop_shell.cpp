#include "platform/linux/desktop_shell.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <iostream>
#include <thread>
#include <utility>

#include "app/data_folder.h"
#include "app/invoke_key.h"
#include "core/exception_guard.h"
#include "core/identity.h"
#include "platform/linux/main_thread.h"
#include "platform/linux/main_window.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/tray.h"

namespace qs::platform {
namespace {

// The program as its hooks see it: the window, the tray and the event loop.
class DesktopShell final : public app::AppHandle {
 public:
  DesktopShell(ShellHooks hooks, std::string key, std::filesystem::path data_folder)
      : hooks_(std::move(hooks)),
        window_(std::move(key), std::move(data_folder),
                [this](app::MainWindow& w) { return hooks_.close_requested(*this, w); }),
        tray_(*this) {}

  // Waits for the set-up thread: a process never ends in the middle of the
  // start's own writes while it can let them finish.
  ~DesktopShell() {
    if (prepare_thread_.joinable()) prepare_thread_.join();
  }

  void create_window() {
    window_.create(hooks_.extra_page_script, hooks_.print_folder, hooks_.save_folder);
  }
  // Starts the set-up: the `prepare` hook on a thread of its own, so that
  // the loop draws the page's splash meanwhile; the rest follows on the
  // main thread.
  void start_setup() {
    prepare_thread_ = std::thread([this] {
      const db::UpgradeProgress report = [this](int done, int total) {
        window_.start_progress_board().set({false, done, total});
      };
      Status prepared = Error{"the start's preparation failed"};  // kept if the hook throws
      run_guarded("preparing the start",
                  [&] { prepared = hooks_.prepare ? hooks_.prepare(report) : Status{}; });
      run_on_main([this, prepared = std::move(prepared)] { finish_setup(prepared); });
    });
  }
  void stop_commands() { window_.bridge().stop_commands(); }
  bool failed() const { return failed_; }
  void second_instance(const app::InstanceMessage& m) {
    hooks_.second_instance(*this, m.args, m.cwd);
  }
  int exit_code() const { return exit_code_; }

  app::MainWindow* main_window() override { return window_.exists() ? &window_ : nullptr; }
  Status create_tray(const app::TrayConfig& tray) override {
    return tray_.create(tray, window_.icon_folder());
  }
  bool tray_is_shown() override { return Tray::host_present(); }
  void exit(int code) override {
    exit_code_ = code;
    gtk_main_quit();
  }

 private:
  // On the main thread once `prepare` is done: the set-up hook, then the
  // page's commands, the ones it made meanwhile first.
  void finish_setup(Status prepared) {
    Status setup = prepared.ok() ? hooks_.setup(*this) : std::move(prepared);
    if (!setup.ok()) {
      std::cerr << "Failed to setup app: " << setup.error().text << std::endl;
      failed_ = true;
      exit(1);
      return;
    }
    window_.bridge().start_commands(try_get_db_path().value_or(""), window_,
                                    hooks_.lan_server ? hooks_.lan_server() : nullptr);
    app::StartProgress ready = window_.start_progress_board().get();
    ready.ready = true;
    window_.start_progress_board().set(ready);
  }

  ShellHooks hooks_;
  AppWindow window_;
  Tray tray_;
  int exit_code_ = 0;
  bool failed_ = false;  // the set-up failed: the process ends at once
  std::thread prepare_thread_;
};

void fatal(const std::string& line) { std::cerr << line << std::endl; }

}  // namespace

int run_shell(int argc, char** argv, ShellHooks hooks) {
  auto folder = app::app_data_folder();
  if (!folder.ok()) {
    fatal("error while running application: " + folder.error().text);
    return 1;
  }
  app::InstanceMessage hand_over;
  std::error_code ec;
  hand_over.cwd = std::filesystem::current_path(ec).string();
  hand_over.args.assign(argv, argv + argc);
  auto guard = SingleInstanceGuard::acquire(folder->string(), hand_over);
  if (!guard.ok()) {
    fatal(guard.error().text);
    return 1;
  }
  if (*guard == nullptr) return 0;  // the running instance took over

  if (!gtk_init_check(&argc, &argv)) {
    fatal(std::string(qs::kProductName) +
          " needs a graphical display: none was found (DISPLAY / WAYLAND_DISPLAY); "
          "run it in a desktop session or under xvfb-run");
    return 1;
  }
  // The window's theme is light whatever the desktop prefers.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  auto key = app::make_invoke_key();
  if (!key.ok()) {
    fatal("error while running application: " + key.error().text);
    return 1;
  }

  DesktopShell shell(std::move(hooks), std::move(key).value(), std::move(folder).value());
  shell.create_window();
  (*guard)->listen([&shell](const app::InstanceMessage& m) { shell.second_instance(m); });
  shell.start_setup();
  gtk_main();
  if (shell.failed()) return shell.exit_code();
  // The page's calls already made still run: a save the user asked for
  // before closing is not lost.
  shell.stop_commands();
  return shell.exit_code();
}

}  // namespace qs::platform
