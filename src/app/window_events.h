// How the running program meets the desktop outside its page: the tray
// menu, the main window's close request and a second start.
//
// Thread safety: main thread only, like everything the event loop runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.h"

namespace qs::app {

inline constexpr const char* kTrayTooltip = "Quorvel Sudvance";

// The tray: "Show Sudvance", "Run Backup Now", "Exit Sudvance", with the
// menu handler below.
TrayConfig make_tray_config();

// Acts on a chosen tray item: "show" brings the main window forward, "quit"
// ends the program with code 0, "backup_now" makes one backup in the
// background (backup::run_backup_now: a failure becomes a notice of the
// backup tab and the dashboard); other ids do nothing.
void handle_tray_menu_event(AppHandle& app, std::string_view id);

// Shows, unminimizes and focuses the main window, in that order; nothing
// when there is no main window.
void bring_forward(AppHandle& app);

// Whether a close request hides the window to the tray: true when the
// setting `backup_close_to_tray` reads exactly "true" or "1", and when the
// database at `db_path` cannot be opened or the value cannot be read.
bool close_hides_to_tray(const std::optional<std::string>& db_path);

enum class CloseOutcome { kHidden, kMinimized, kProceed };

// The main window's close request. When close_hides_to_tray() holds, it
// hides `window` (kHidden) while the tray icon is shown, and minimizes it
// (kMinimized) when no tray host shows the icon: a hidden window would leave
// the program running with no way back to it. Otherwise the close takes its
// course (kProceed).
CloseOutcome handle_close_requested(AppHandle& app, MainWindow& window);

// A second start handed over its arguments and working folder; both are
// ignored and the main window is brought forward.
void on_second_instance(AppHandle& app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace qs::app
