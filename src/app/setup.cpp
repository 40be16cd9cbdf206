#include "app/setup.h"

#include <filesystem>

#include "app/data_folder.h"
#include "app/window_events.h"
#include "backup/backup_paths.h"
#include "backup/backup_scheduler.h"
#include "backup/leftover_files.h"
#include "commands/answer_spool.h"
#include "db/database.h"

namespace qs::app {

Result<PreparedDatabase> prepare_database(const db::UpgradeProgress& progress) {
  QS_ASSIGN_OR_RETURN(const auto folder, app_data_folder());
  PreparedDatabase prepared;
  prepared.path = database_path(folder).string();
  QS_TRY(ensure_database_folder(prepared.path));
  // Plain copies of the shop that a killed backup, restore or write left
  // behind.
  backup::remove_leftover_files(backup::backups_folder(prepared.path));
  backup::remove_leftover_files(std::filesystem::path(prepared.path).parent_path());
  // A whole list's file named by a process that ended before removing it.
  commands::remove_leftover_spools(commands::spool_folder(prepared.path));
  QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(prepared.path));
  QS_TRY(db::init_database(conn, progress));
  prepared.network = read_network_startup(conn);
  return prepared;
}

Status finish_setup(AppHandle& app, const PreparedDatabase& prepared) {
  app.run_in_background([path = prepared.path] { backup::run_backup_scheduler(path); });
  QS_TRY(app.create_tray(make_tray_config()));
  app.manage_db_path(prepared.path);
  return Status::Ok();
}

Result<NetworkStartup> setup_app(AppHandle& app) {
  QS_ASSIGN_OR_RETURN(const PreparedDatabase prepared, prepare_database());
  QS_TRY(finish_setup(app, prepared));
  return prepared.network;
}

}  // namespace qs::app
