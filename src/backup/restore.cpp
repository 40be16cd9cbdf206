#include "backup/restore.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "backup/backup_archive.h"
#include "backup/backup_paths.h"
#include "backup/exclusive_work.h"
#include "backup/online_copy.h"
#include "backup/restored_copy.h"
#include "backup/sealed_payload.h"
#include "backup/temp_file.h"
#include "core/durable_file.h"
#include "db/database.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMaxSourceBytes = kMaxEntryBytes + kSealOverhead;

Result<std::string> read_source(const std::string& source) {
  std::error_code ec;
  const auto size = fs::file_size(source, ec);
  if (ec) return Error{"Failed to read backup file: " + ec.message()};
  // Checked before anything is read: the whole file is held in memory.
  if (size > kMaxSourceBytes) {
    return Error{"The backup file is larger than 4 GiB and was not read. Nothing was restored."};
  }
  auto bytes = read_whole_file(source);
  if (!bytes.ok()) return Error{"Failed to read backup file: " + bytes.error().text};
  return bytes;
}

bool is_zip(const std::string& source, std::string_view bytes) {
  return fs::path(source).extension() == ".zip" || bytes.substr(0, 4) == "PK\x03\x04";
}

Status write_bare_database(const std::string& temp_path, std::string_view bytes) {
  if (const int err = write_file_durably(temp_path, bytes); err != 0) {
    return Error{std::string("Failed to write restored database file: ") + std::strerror(err)};
  }
  return Status::Ok();
}

Status replace_live_database(const std::string& db_path, const fs::path& temp) {
  QS_ASSIGN_OR_RETURN(auto content, db::Connection::open(temp.string()));
  QS_ASSIGN_OR_RETURN(auto live, db::Connection::open(db_path));
  // The copy replaces every table at once; rows are checked by their own
  // database, not against the one being replaced.
  (void)db::execute_sql(live, "PRAGMA foreign_keys = OFF;");
  const Status copied = copy_database(content, live);
  (void)db::execute_sql(live, "PRAGMA foreign_keys = ON;");
  // Work that follows a successful restore (it runs on `live`) goes here.
  return copied;
}

// The live database is opened only after the copy has become a whole,
// current shop database: every refusal before that leaves it byte for byte
// as it was.
Status restore_from(const std::string& db_path, const std::string& source, fs::path temp_path) {
  const TempFile temp(std::move(temp_path));
  QS_TRY(unpack_backup_to_file(source, temp.path().string()));
  QS_TRY(prepare_restored_copy(temp.path(), database_page_size(db_path)));
  auto saved = save_archive_holding_turn(db_path);
  if (!saved.ok()) {
    return Error{"The current database could not be backed up, so nothing was restored: " +
                 saved.error().text};
  }
  return replace_live_database(db_path, temp.path());
}

}  // namespace

Status unpack_backup_to_file(const std::string& source, const std::string& temp_path) {
  QS_ASSIGN_OR_RETURN(const std::string bytes, read_source(source));
  QS_ASSIGN_OR_RETURN(const std::string opened, decrypt_bytes(bytes));
  if (is_zip(source, opened)) return unzip_entry_to_file(opened, "laundry.db", temp_path);
  return write_bare_database(temp_path, opened);
}

Status restore_backup(const std::string& db_path, std::string_view filename) {
  auto turn = take_backup_turn();
  const auto source = backup_file_path(db_path, filename);
  std::error_code ec;
  if (!source || !fs::exists(*source, ec)) return Error{kBackupMissingText};
  return restore_from(db_path, source->string(), backups_folder(db_path) / "temp_restore.db");
}

Status restore_from_file_path(const std::string& db_path, const std::string& file_path) {
  auto turn = take_backup_turn();
  std::error_code ec;
  if (!fs::exists(file_path, ec)) return Error{kSelectedMissingText};
  const fs::path folder = backups_folder(db_path);
  if (auto error = ensure_backups_folder(folder)) return Error{*error};
  return restore_from(db_path, file_path, folder / "temp_restore_external.db");
}

}  // namespace qs::backup
