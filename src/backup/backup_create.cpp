#include "backup/backup_create.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "backup/backup_archive.h"
#include "backup/backup_paths.h"
#include "backup/exclusive_work.h"
#include "backup/local_time.h"
#include "backup/online_copy.h"
#include "backup/sealed_payload.h"
#include "backup/temp_file.h"
#include "core/clock.h"
#include "db/database.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTempPrefix = "temp_backup_";

// A temporary copy is "temp_backup_<stamp>_<pid>.db". One left behind by a
// process that ended during its backup (a crash, a power cut) is deleted by
// the next backup; copies of a live process are its own business, and this
// process holds the turn, so none of its own is in progress.
void remove_abandoned_copies(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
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

// Writes next to the target and renames, so a failed write (a full disk)
// leaves no partial archive in the list.
Status write_archive(const fs::path& path, const std::string& bytes) {
  const fs::path part = path.string() + ".part";
  auto fail = [&](std::string cause) -> Status {
    std::error_code ec;
    fs::remove(part, ec);
    return Error{"Failed to save encrypted backup file: " + cause};
  };
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (f == nullptr) return fail(std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int saved_errno = errno;
  if (std::fclose(f) != 0 || !written) return fail(std::strerror(written ? errno : saved_errno));
  std::error_code ec;
  fs::rename(part, path, ec);
  if (ec) return fail(ec.message());
  return Status::Ok();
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
  fs::copy_file(archive, fs::path(*folder) / archive.filename(),
                fs::copy_options::overwrite_existing, ec);
}

}  // namespace

std::unique_lock<std::mutex> take_backup_turn() {
  static std::mutex turn;
  return std::unique_lock<std::mutex>(turn);
}

Result<std::string> backup_while_holding_turn(const std::string& db_path,
                                              const std::optional<std::string>& external_folder) {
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
  const fs::path archive_path = folder / name;
  QS_TRY(write_archive(archive_path, sealed));
  record_backup_time(db_path);
  copy_to_external_folder(archive_path, external_folder);
  return name;
}

Result<std::string> backup_now(const std::string& db_path,
                               const std::optional<std::string>& external_folder) {
  auto turn = take_backup_turn();
  return backup_while_holding_turn(db_path, external_folder);
}

}  // namespace qs::backup
