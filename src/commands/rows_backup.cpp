// Commands of backups and restores, for administrators, and the notices of
// backups nobody watched (backup_notices.h). Export and restore
// from a chosen file act on paths of this machine and are kept to the page;
// a client terminal's `backup_now` makes the backup without the external
// copy. The bodies open their own connections (Tx::kNone): a backup copies
// the live file and a restore replaces it.
#include "backup/backup_create.h"
#include "backup/backup_list.h"
#include "backup/backup_notices.h"
#include "backup/restore.h"
#include "commands/command_table.h"

namespace qs::commands {
namespace {

struct BackupNowArgs {
  std::optional<std::string> external_path;
};
constexpr auto describe_record(std::type_identity<BackupNowArgs>) {
  using R = BackupNowArgs;
  return record<R>("Args", field<&R::external_path>("external_path"));
}

struct FilenameArgs {
  std::string filename;
};
constexpr auto describe_record(std::type_identity<FilenameArgs>) {
  using R = FilenameArgs;
  return record<R>("Args", field<&R::filename>("filename"));
}

struct ExportBackupArgs {
  std::string filename;
  std::string destination_path;
};
constexpr auto describe_record(std::type_identity<ExportBackupArgs>) {
  using R = ExportBackupArgs;
  return record<R>("Args", field<&R::filename>("filename"),
                   field<&R::destination_path>("destination_path"));
}

struct FilePathArgs {
  std::string file_path;
};
constexpr auto describe_record(std::type_identity<FilePathArgs>) {
  using R = FilePathArgs;
  return record<R>("Args", field<&R::file_path>("file_path"));
}

Result<std::vector<backup::BackupInfo>> list_backups(Call& call, NoArgs) {
  return backup::list_backups(call.db_path());
}

Result<std::string> backup_now(Call& call, BackupNowArgs a) {
  return backup::backup_now(call.db_path(), a.external_path);
}

// A folder named by a client terminal is a folder of this machine: not used.
Result<std::string> backup_now_for_client(Call& call, BackupNowArgs) {
  return backup::backup_now(call.db_path(), std::nullopt);
}

CommandOutcome run_backup_now(Call& call, const CommandRow& row, bool network,
                              const JsonValue& args, JsonWriter::KeyOrder order) {
  return network
             ? run_command<BackupNowArgs, backup_now_for_client>(call, row, network, args, order)
             : run_command<BackupNowArgs, backup_now>(call, row, network, args, order);
}

Result<std::vector<backup::BackupNotice>> get_backup_notices(Call& call, NoArgs) {
  return backup::backup_notices(call.db_path());
}

Status delete_backup(Call& call, FilenameArgs a) {
  return backup::delete_backup(call.db_path(), a.filename);
}

Status restore_backup(Call& call, FilenameArgs a) {
  return backup::restore_backup(call.db_path(), a.filename);
}

Status export_backup_file(Call& call, ExportBackupArgs a) {
  return backup::export_backup_file(call.db_path(), a.filename, a.destination_path);
}

Status restore_from_file_path(Call& call, FilePathArgs a) {
  return backup::restore_from_file_path(call.db_path(), a.file_path);
}

constexpr CommandRow kRows[] = {
    command<NoArgs, list_backups>("list_backups", "dbPath", Tx::kNone, admin()),
    long_file_work(CommandRow{"backup_now", "dbPath", Tx::kNone, admin(), true, &run_backup_now,
                              &args_fields<BackupNowArgs>,
                              &result_shape<BackupNowArgs, backup_now>}),
    command<NoArgs, get_backup_notices>("get_backup_notices", "dbPath", Tx::kNone, admin()),
    command<FilenameArgs, delete_backup>("delete_backup", "dbPath", Tx::kNone, admin()),
    long_file_work(
        command<FilenameArgs, restore_backup>("restore_backup", "dbPath", Tx::kNone, admin())),
    long_file_work(page_command<ExportBackupArgs, export_backup_file>(
        "export_backup_file", "dbPath", Tx::kNone, admin())),
    long_file_work(page_command<FilePathArgs, restore_from_file_path>(
        "restore_from_file_path", "dbPath", Tx::kNone, admin())),
};

}  // namespace

std::span<const CommandRow> backup_rows() { return kRows; }

}  // namespace qs::commands
