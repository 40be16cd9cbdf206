#include "app/setup.h"

#include "app/data_folder.h"
#include "app/window_events.h"
#include "backup/backup_paths.h"
#include "backup/backup_scheduler.h"
#include "backup/leftover_files.h"
#include "db/database.h"
#include "db/init_database.h"

namespace qs::app {

Result<NetworkStartup> setup_app(AppHandle& app) {
  QS_ASSIGN_OR_RETURN(const auto folder, app_data_folder());
  const std::string db_path = database_path(folder).string();
  QS_TRY(ensure_database_folder(db_path));
  // Plain copies of the shop that a killed backup or restore left behind.
  backup::remove_leftover_files(backup::backups_folder(db_path));
  QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(db_path));
  QS_TRY(db::init_database(conn));
  app.run_in_background([db_path] { backup::run_backup_scheduler(db_path); });
  QS_TRY(app.create_tray(make_tray_config()));
  const NetworkStartup network = read_network_startup(conn);
  app.manage_db_path(db_path);
  return network;
}

}  // namespace qs::app
