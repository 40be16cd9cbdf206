#include "backup/backup_create.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "backup/backup_archive.h"
#include "backup/backup_paths.h"
#include "backup/exclusive_work.h"
#include "backup/local_time.h"
#include "backup/online_copy.h"
#include "backup/sealed_payload.h"
#include "backup/temp_file.h"
#include "core/clock.h"
#include "core/durable_file.h"
#include "db/database.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTempPrefix = "temp_backup_";

// A temporary copy is "temp_backup_<stamp>_<pid>.db". One left behind by a
// process that ended during its backup (a crash, a power cut) is deleted by
// the next backup; copies of a live process are its own business, and this
// process holds the turn, so none of its own is in progress. An archive
// still named "backup_<stamp>.zip.part" was never finished (by this process,
// which holds the turn, or by one that ended) and goes too.
void remove_abandoned_copies(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("backup_") && name.ends_with(".zip.part")) {
      fs::remove(entry.path(), ec);
      continue;
    }
    if (name.compare(0, kTempPrefix.size(), kTempPrefix) != 0) continue;
    const auto underscore = name.rfind('_');
    const auto dot = name.find('.', underscore);
    if (underscore == std::string::npos || dot == std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(name.substr(underscore + 1).c_str()));
    const bool alive = pid > 0 && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
    if (!alive) fs::remove(entry.path(), ec);
  }
}

// The first "backup_<stamp>.zip" from `start` on, a second at a time, that
// names no existing file.
std::string free_archive_name(const fs::path& folder, SystemTime start) {
  for (SystemTime t = start;; t += std::chrono::seconds(1)) {
    std::string name = "backup_" + local_text(t, "%Y%m%d_%H%M%S") + ".zip";
    std::error_code ec;
    if (!fs::exists(folder / name, ec) && !fs::exists(folder / (name + ".part"), ec)) return name;
  }
}

Status copy_live_database(const std::string& db_path, const fs::path& temp) {
  QS_ASSIGN_OR_RETURN(auto live, db::Connection::open(db_path));
  QS_ASSIGN_OR_RETURN(auto copy, db::Connection::open(temp.string()));
  QS_TRY(copy_database(live, copy));
  return use_rollback_journal(copy);
}

// An archive reported as made survives a power cut; a failed write leaves
// no partial archive in the list (a ".part" left by a killed process goes
// with the next backup).
Status write_archive(const fs::path& path, const std::string& bytes) {
  const int err = write_file_durably(path, bytes);
  if (err == 0) return Status::Ok();
  // The name was free, so whatever stands there now is this write's.
  std::error_code ec;
  fs::remove(path, ec);
  return Error{std::string("Failed to save encrypted backup file: ") + std::strerror(err)};
}

void record_backup_time(const std::string& db_path) {
  auto conn = db::Connection::open(db_path);
  if (!conn.ok()) return;
  const std::string now = format_rfc3339_utc(now_utc());
  (void)db::execute(*conn,
                    "INSERT INTO settings (key, value, updated_at) VALUES ('last_backup_at', ?, ?) "
                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
                    "updated_at = excluded.updated_at",
                    now, now);
}

void copy_to_external_folder(const fs::path& archive, const std::optional<std::string>& folder) {
  if (!folder) return;
  if (folder->find_first_not_of(" \t\r\n\f\v") == std::string::npos) return;
  std::error_code ec;
  if (!fs::is_directory(*folder, ec)) return;
  auto bytes = read_whole_file(archive);
  if (bytes.ok()) (void)write_file_durably(fs::path(*folder) / archive.filename(), *bytes);
}

}  // namespace

std::unique_lock<std::mutex> take_backup_turn() {
  static std::mutex turn;
  return std::unique_lock<std::mutex>(turn);
}

Result<std::string> save_archive_holding_turn(const std::string& db_path) {
  const fs::path folder = backups_folder(db_path);
  if (auto error = ensure_backups_folder(folder)) return Error{*error};
  remove_abandoned_copies(folder);

  const SystemTime start = now_utc();
  const std::string name = free_archive_name(folder, start);
  const fs::path temp = folder / (std::string(kTempPrefix) + local_text(start, "%Y%m%d_%H%M%S") +
                                  "_" + std::to_string(::getpid()) + ".db");
  std::string sealed;
  {
    const TempFile copy(temp);
    QS_TRY(copy_live_database(db_path, copy.path()));
    QS_ASSIGN_OR_RETURN(const std::string archive,
                        zip_one_file(copy.path().string(), "laundry.db", now_utc()));
    QS_ASSIGN_OR_RETURN(sealed, encrypt_bytes(archive));
  }
  QS_TRY(write_archive(folder / name, sealed));
  return name;
}

Result<std::string> backup_now(const std::string& db_path,
                               const std::optional<std::string>& external_folder) {
  auto turn = take_backup_turn();
  QS_ASSIGN_OR_RETURN(std::string name, save_archive_holding_turn(db_path));
  record_backup_time(db_path);
  copy_to_external_folder(backups_folder(db_path) / name, external_folder);
  return name;
}

}  // namespace qs::backup
