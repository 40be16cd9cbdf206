/*
 * Connects tray choices, close requests and a second start to the main window, the backup code and
 * program exit. The tray configuration carries the menu handler, whose branches match the ids set
 * there, so both must change together. The close setting is read from the database at each
 * request, so a changed value counts from the next close.
 */
#include "app/window_events.h"

#include "backup/backup_scheduler.h"
#include "db/database.h"
#include "db/settings.h"

namespace qs::app {

TrayConfig make_tray_config() {
  TrayConfig tray;
  tray.tooltip = kTrayTooltip;
  tray.menu = {
      {"show", "Show Sudvance"}, {"backup_now", "Run Backup Now"}, {"quit", "Exit Sudvance"}};
  tray.on_menu = handle_tray_menu_event;
  return tray;
}

void handle_tray_menu_event(AppHandle& app, std::string_view id) {
  if (id == "show") {
    bring_forward(app);
  } else if (id == "quit") {
    app.exit(0);
  } else if (id == "backup_now") {
    const auto& db_path = app.try_get_db_path();
    // The task holds its own copy of the path, as it may outlast this call. With no path
    // registered the choice does nothing.
    if (db_path) app.run_in_background([path = *db_path] { backup::run_backup_now(path); });
  }
}

void bring_forward(AppHandle& app) {
  MainWindow* window = app.main_window();
  if (window == nullptr) return;
  window->show();
  window->unminimize();
  window->set_focus();
}

bool close_hides_to_tray(const std::optional<std::string>& db_path) {
  if (!db_path) return true;
  auto conn = db::Connection::open(*db_path);
  if (!conn.ok()) return true;
  const std::optional<std::string> value = db::get_setting(*conn, "backup_close_to_tray");
  // An unset value counts as on; "false" or "TRUE" lets the close proceed.
  return !value || *value == "true" || *value == "1";
}

CloseOutcome handle_close_requested(AppHandle& app, MainWindow& window) {
  if (!close_hides_to_tray(app.try_get_db_path())) return CloseOutcome::kProceed;
  if (!app.tray_is_shown()) {
    window.minimize();
    return CloseOutcome::kMinimized;
  }
  window.hide();
  return CloseOutcome::kHidden;
}

void on_second_instance(AppHandle& app, const std::vector<std::string>& /*args*/,
                        const std::string& /*cwd*/) {
  bring_forward(app);
}

}  // namespace qs::app
