// What the start-up hook and the tray, window and second-instance handlers
// need of the desktop shell. The platform layer implements it; tests supply
// a fake, so the handlers run without a display.
//
// Thread safety: every member is called on the main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/exception_guard.h"
#include "core/result.h"

namespace qs::app {

// The main window as the handlers see it. Every request may fail silently:
// the handlers never look at the outcome.
class MainWindow {
 public:
  virtual ~MainWindow() = default;
  virtual void show() = 0;
  virtual void unminimize() = 0;
  virtual void set_focus() = 0;
  virtual void hide() = 0;
  virtual void minimize() = 0;
};

struct TrayMenuItem {
  std::string id;
  std::string label;
};

class AppHandle;

struct TrayConfig {
  std::string tooltip;
  std::vector<TrayMenuItem> menu;  // in display order
  // Called with the chosen item's id.
  std::function<void(AppHandle&, std::string_view id)> on_menu;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // The window labelled "main", or null when there is none.
  virtual MainWindow* main_window() = 0;
  // Puts up the tray icon for the rest of the process's life. Returns the
  // shell's error text when the icon or its menu cannot be made.
  virtual Status create_tray(const TrayConfig& tray) = 0;
  // Whether the desktop shows the tray icon: a tray host is there to show
  // it. A window hidden without one could not be brought back.
  virtual bool tray_is_shown() = 0;
  // Asks the event loop to end; the process then exits with `code`.
  virtual void exit(int code) = 0;
  // Runs `job` on a new thread that is never joined (the backup scheduler,
  // the tray's backups): the main thread, and with it the window, goes on.
  // An exception the job lets out is reported on standard error and ends
  // that thread only.
  virtual void run_in_background(std::function<void()> job) {
    std::thread([job = std::move(job)] { run_guarded("a background job", job); }).detach();
  }

  // Registers the database path. The first registration stays; a later one
  // is ignored and returns false.
  bool manage_db_path(std::string path) {
    if (db_path_) return false;
    db_path_ = std::move(path);
    return true;
  }
  // The registered database path, or nothing before registration.
  const std::optional<std::string>& try_get_db_path() const { return db_path_; }

 private:
  std::optional<std::string> db_path_;
};

}  // namespace qs::app
