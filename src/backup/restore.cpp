#include "backup/restore.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "backup/backup_archive.h"
#include "backup/backup_paths.h"
#include "backup/exclusive_work.h"
#include "backup/online_copy.h"
#include "backup/sealed_payload.h"
#include "backup/temp_file.h"
#include "db/database.h"
#include "db/init_database.h"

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
  std::ifstream in(source, std::ios::binary);
  std::string bytes(size, '\0');
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
    return Error{std::string("Failed to read backup file: ") + std::strerror(errno)};
  }
  return bytes;
}

bool is_zip(const std::string& source, std::string_view bytes) {
  return fs::path(source).extension() == ".zip" || bytes.substr(0, 4) == "PK\x03\x04";
}

Status write_bare_database(const std::string& temp_path, std::string_view bytes) {
  std::ofstream out(temp_path, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
      !out.flush()) {
    return Error{std::string("Failed to write restored database file: ") + std::strerror(errno)};
  }
  return Status::Ok();
}

// The content to restore must be a sound database of this program. It is
// read with defensive mode on and untrusted schema objects off, so a crafted
// file cannot run its own SQL while it is being checked.
Status check_restorable(const fs::path& temp) {
  QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(temp.string()));
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

  QS_ASSIGN_OR_RETURN(auto check, db::Statement::prepare(conn, "PRAGMA quick_check"));
  QS_TRY(check.step_row());
  QS_ASSIGN_OR_RETURN(const std::string verdict, check.get_text(0));
  if (verdict != "ok") {
    return Error{"The chosen file is a damaged database (" + verdict + "). Nothing was restored."};
  }
  QS_ASSIGN_OR_RETURN(auto tables,
                      db::Statement::prepare(conn,
                                             "SELECT count(*) FROM sqlite_schema WHERE type = "
                                             "'table' AND name IN ('settings', 'users', "
                                             "'customers', 'orders')"));
  QS_TRY(tables.step_row());
  QS_ASSIGN_OR_RETURN(const int64_t found, tables.get_int(0));
  if (found != 4) return Error{kNotShopDatabaseText};
  return use_rollback_journal(conn);
}

Status replace_live_database(const std::string& db_path, const fs::path& temp) {
  QS_ASSIGN_OR_RETURN(auto content, db::Connection::open(temp.string()));
  QS_ASSIGN_OR_RETURN(auto live, db::Connection::open(db_path));
  // The copy replaces every table at once; rows are checked by their own
  // database, not against the one being replaced.
  (void)db::execute_sql(live, "PRAGMA foreign_keys = OFF;");
  const Status copied = copy_database(content, live);
  (void)db::execute_sql(live, "PRAGMA foreign_keys = ON;");
  QS_TRY(copied);
  // An older backup reaches today's schema now, not at the next start; when
  // that fails the restored data is in place all the same, and the next
  // start tries again.
  const Status upgraded = db::init_database(live);
  if (!upgraded.ok()) {
    return Error{"The backup was restored, but it could not be brought up to date yet: " +
                 upgraded.error().text};
  }
  return Status::Ok();
}

Status restore_from(const std::string& db_path, const std::string& source, fs::path temp_path) {
  const TempFile temp(std::move(temp_path));
  QS_TRY(unpack_backup_to_file(source, temp.path().string()));
  QS_TRY(check_restorable(temp.path()));
  auto saved = backup_while_holding_turn(db_path, std::nullopt);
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
