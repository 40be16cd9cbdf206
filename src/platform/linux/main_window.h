// The main window: a frameless GTK window holding the web view that shows
// the app's own page, with its bridge, its drag region, its events for the
// page, the link opener and the navigation guard.
//
// Thread safety: main thread only; the window commands reach it through the
// bridge, which hands them over from the command worker.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "app/shell_messages.h"
#include "app/start_progress.h"
#include "app/window_events.h"
#include "commands/invoke.h"
#include "platform/linux/page_bridge.h"
#include "platform/linux/print.h"

namespace qs::platform {

class AppWindow final : public app::MainWindow,
                        public app::ShellWindow,
                        public commands::WindowControl {
 public:
  // `key` is this run's invoke key; the web view keeps its storage under
  // `data_folder`. `decide_close` is asked on every close request whether
  // the window stays (hidden to the tray or minimized) or the close goes on.
  AppWindow(std::string key, std::filesystem::path data_folder,
            std::function<app::CloseOutcome(app::MainWindow&)> decide_close);
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Makes the window and its web view, shows it and loads the page, with
  // `extra_script` (a test program's; empty in the program) after the bridge.
  // `print_folder` (a test program's; empty in the program) receives every
  // print as a PDF file instead of the print dialog; in `save_folder` (a
  // test program's; empty in the program) every save dialog chooses the
  // suggested name at once. Ending the window ends the event loop.
  void create(const std::string& extra_script, const std::string& print_folder,
              const std::string& save_folder);
  bool exists() const { return window_ != nullptr; }
  // The folder holding the program's icon for the tray, empty without one.
  const std::string& icon_folder() const { return icon_folder_; }
  PageBridge& bridge() { return bridge_; }
  // Where the start tells the page's splash how far it has come; written
  // from the set-up thread.
  app::StartProgressBoard& start_progress_board() { return start_progress_; }

  // app::MainWindow
  void show() override;
  void unminimize() override;
  void set_focus() override;
  void hide() override;

  // app::ShellWindow, and the window commands of the command table
  bool is_maximized() override;
  void minimize() override;
  void maximize() override;
  void unmaximize() override;
  void toggle_maximize() override;
  void start_drag() override;
  bool close() override;
  Status open_url(const std::string& url) override;
  void set_print_paper(app::Paper paper) override { printer_.set_paper(std::move(paper)); }
  void choose_files(const app::FileDialogRequest& request,
                    std::function<void(app::ChosenFiles)> done) override;
  void request_close() override;
  // Also lets GTK's splash go: the page only asks once its own is drawn.
  app::StartProgress start_progress() override;

 private:
  // True when the window went to the tray; otherwise the close goes on.
  bool close_requested();
  void destroy_later();
  void emit_to_page(std::string_view event);
  WebKitWebView* create_view(const std::string& extra_script);
  void install_icon();

  std::filesystem::path data_folder_;
  std::function<app::CloseOutcome(app::MainWindow&)> decide_close_;
  app::StartProgressBoard start_progress_;
  PageBridge bridge_;
  PagePrinter printer_;
  std::filesystem::path save_folder_;
  GtkWidget* window_ = nullptr;    // owned by GTK (a top-level window); null once destroyed
  WebKitWebView* view_ = nullptr;  // owned by the window
  // GTK's splash under the web view (owned by the window); null once gone.
  GtkWidget* splash_ = nullptr;
  bool splash_leaving_ = false;
  // How long GTK's splash stays under the page's once the page asked: the
  // web process shows its frame a little after the page drew it.
  static constexpr guint kSplashOverlapMs = 1000;
  std::string icon_folder_;
  bool button_down_ = false;
  gdouble press_x_ = 0, press_y_ = 0;
  guint32 press_time_ = 0;
};

}  // namespace qs::platform
