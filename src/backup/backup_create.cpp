#include "backup/backup_create.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>

#include "backup/backup_archive.h"
#include "backup/backup_notices.h"
#include "backup/backup_paths.h"
#include "backup/exclusive_work.h"
#include "backup/full_disk.h"
#include "backup/leftover_files.h"
#include "backup/local_time.h"
#include "backup/online_copy.h"
#include "backup/rebuilt_database.h"
#include "backup/restored_copy.h"
#include "backup/sealed_payload.h"
#include "backup/temp_file.h"
#include "core/clock.h"
#include "core/durable_file.h"
#include "db/database.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

// The first "backup_<stamp>.zip" from `start` on, a second at a time, that
// names no existing file.
std::string free_archive_name(const fs::path& folder, SystemTime start) {
  for (SystemTime t = start;; t += std::chrono::seconds(1)) {
    std::string name = "backup_" + local_text(t, "%Y%m%d_%H%M%S") + ".zip";
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder / name, ec))) return name;
  }
}

Status copy_live_database(const std::string& db_path, const fs::path& temp) {
  QS_ASSIGN_OR_RETURN(auto live, db::Connection::open(db_path));
  QS_ASSIGN_OR_RETURN(auto copy, open_made_database(temp));
  // A scratch file, read back at once and deleted: the archive made from it
  // is what must survive a power cut, and is flushed when written. Flushing
  // the copy too cost a second pass of the whole shop through the disk.
  QS_TRY(db::execute_sql(copy, "PRAGMA synchronous = OFF"));
  QS_TRY(copy_database(live, copy));
  return use_rollback_journal(copy);
}

// Seals the plain archive `zipped` into `path` a piece at a time. An archive
// reported as made survives a power cut; a failed write leaves no partial
// archive in the list (a temporary left by a killed process goes with the
// next backup).
Status write_archive(const fs::path& path, const RegularFile& zipped) {
  const auto failure = [](int err) {
    return Error{"Failed to save encrypted backup file: " + write_error_text(err)};
  };
  FolderEntry entry;
  const int opened = open_folder_entry(path, entry);
  const Status written =
      opened != 0 ? Status(failure(opened))
                  : write_file_durably_from(
                        entry, [&zipped](const PieceTake& take) { return seal_file(zipped, take); },
                        failure);
  if (written.ok()) return written;
  // The name was free, so whatever stands there now is this write's.
  std::error_code ec;
  fs::remove(path, ec);
  return written;
}

// The restore's refusal `refusal` as the answer of a backup that was not
// made: its cause, which names the table, the column and the row.
Error backup_refusal(const Error& refusal) {
  const std::string& text = refusal.text;
  if (text == kNoAdministratorText) {
    return Error{std::string(kBackupRefusedPrefix) +
                 "the shop has no active administrator, so nobody could sign in after "
                 "restoring it."};
  }
  constexpr std::string_view kCause = "Cause: ";
  const size_t cause = text.find(kCause);
  if (cause == std::string::npos) return Error{std::string(kBackupRefusedPrefix) + text};
  return Error{std::string(kBackupRefusedPrefix) + text.substr(cause + kCause.size())};
}

// Runs the restore's own steps (restored_copy.h, rebuilt_database.h) on the
// archived copy `copy`, which they change, beside it in `scratch`: a backup
// is made only where its restore would be accepted. A full disk and a
// replaced scratch file keep their own texts.
Status check_restorable(const ScratchFolder& scratch, const fs::path& copy) {
  const fs::path rebuilt = scratch.path_of(copy.stem().string() + ".check.db");
  Status checked = prepare_restored_copy(copy);
  if (checked.ok()) checked = create_empty_file(rebuilt);
  if (checked.ok()) checked = rebuild_restored_database(copy, rebuilt);
  if (checked.ok()) return checked;
  Status full = with_disk_full_text(checked, kBackupDiskFullText);
  if (full.error().text == kBackupDiskFullText) return full;
  if (checked.error().text.starts_with(kScratchReplacedText)) return checked;
  return backup_refusal(checked.error());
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

// Why the copy did not land, in the shop's words, with what to do about it.
std::string copy_failure(int err) {
  if (err == ENOSPC || err == EDQUOT) {
    return "that disk is full. Free some space on it; the next backup is copied there.";
  }
  return std::string(std::strerror(err)) +
         ". Check that the folder can be written to; the next backup is copied there.";
}

// Copies `archive` into `folder`; when it could not, answers why.
std::optional<std::string> copy_to_external_folder(const std::string& db_path,
                                                   const fs::path& archive,
                                                   const std::string& folder) {
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (status.type() == fs::file_type::not_found) {
    return "that folder does not exist. Plug in the drive that holds it, or create the folder; "
           "the next backup is copied there.";
  }
  if (ec) return copy_failure(ec.value());
  if (!fs::is_directory(status)) {
    return "that is a file, not a folder. Move that file away and create the folder in its "
           "place; the next backup is copied there.";
  }
  // Opened once: the clean-up and the copy land in the folder looked at.
  HeldFolder held;
  if (const int err = hold_folder(folder, held); err != 0) return copy_failure(err);
  // What a copy killed halfway left there.
  remove_abandoned_temporaries(held.path, [](std::string_view name) {
    return name.starts_with("backup_") && name.ends_with(".zip");
  });
  // Copied from the open archive a piece at a time: never held in memory.
  // The live database at that name (a link) is refused, never copied out.
  auto source = open_regular_file(archive, db_path);
  if (!source.ok() || !*source) {
    const std::string why = source.ok() ? std::strerror(ENOENT) : source.error().text;
    return why + ". Make the backup again; it is then copied there.";
  }
  FolderEntry copy;
  int err = open_folder_entry(held.path / archive.filename(), copy);
  if (err == 0) err = write_file_durably(copy, **source);
  if (err != 0) return copy_failure(err);
  return std::nullopt;
}

// The copy of `archive` into `folder`, when one is named, kept as a notice
// when it was not made (backup_notices.h) and settling one when it was.
void copy_and_tell(const std::string& db_path, const fs::path& archive,
                   const std::optional<std::string>& folder) {
  if (!folder || folder->find_first_not_of(" \t\r\n\f\v") == std::string::npos) return;
  const std::string name = archive.filename().string();
  const auto why_not = copy_to_external_folder(db_path, archive, *folder);
  if (!why_not) return settle_backup_notice(db_path, kNoticeCopyNotMade);
  keep_backup_notice(db_path, {std::string(kNoticeCopyNotMade),
                               "The backup \"" + name + "\" was made, but no copy was put in \"" +
                                   *folder + "\": " + *why_not,
                               format_rfc3339_utc(now_utc())});
}

// Packs the made copy `copy` as the archive's one entry into `zip_out`.
Status pack_copy(const fs::path& copy, int zip_out) {
  QS_ASSIGN_OR_RETURN(const RegularFile source, open_made_file(copy));
  return zip_one_file(source, "laundry.db", now_utc(), zip_out);
}

// Makes `twin` a new scratch file holding the bytes of the made copy `copy`.
Status copy_made_file(const fs::path& copy, const fs::path& twin) {
  QS_ASSIGN_OR_RETURN(const RegularFile source, open_made_file(copy));
  QS_ASSIGN_OR_RETURN(const UniqueFd out, create_scratch_file(twin));
  if (const int err = copy_whole_file(source, out.get()); err != 0) {
    return Error{"Failed to write the temporary file " + twin.filename().string() + ": " +
                 write_error_text(err)};
  }
  return Status::Ok();
}

// Makes the archive of the live database in the backups folder held at
// `folder`; with `proven`, only where its restore would be accepted
// (check_restorable). The restore's verdict is a function of the copy's
// bytes alone, so the proof runs on a twin of the copy, byte for byte, while
// the copy itself is packed beside it: the archive holds exactly the bytes
// proven. The archive is sealed into its file from the packed scratch file
// a piece at a time: its size never sets the memory taken.
Result<std::string> save_archive(const std::string& db_path, const fs::path& folder, bool proven) {
  const SystemTime start = now_utc();
  const std::string name = free_archive_name(folder, start);
  QS_ASSIGN_OR_RETURN(const ScratchFolder scratch, make_scratch_folder(folder));
  const std::string stem = "temp_backup_" + local_text(start, "%Y%m%d_%H%M%S");
  const fs::path copy = scratch.path_of(stem + ".db");
  QS_TRY(create_empty_file(copy));
  QS_TRY(copy_live_database(db_path, copy));
  const fs::path zip_path = scratch.path_of(stem + ".zip");
  QS_ASSIGN_OR_RETURN(const UniqueFd zip_out, create_scratch_file(zip_path));
  auto packed = std::async(std::launch::async, pack_copy, std::cref(copy), zip_out.get());
  Status checked = Status::Ok();
  if (proven) {
    const fs::path twin = scratch.path_of(stem + ".proof.db");
    checked = copy_made_file(copy, twin);
    if (checked.ok()) checked = check_restorable(scratch, twin);
  }
  // The archive's own failure (a full disk among them) is answered first.
  QS_TRY(packed.get());
  QS_TRY(checked);
  struct stat written {};
  if (::fstat(zip_out.get(), &written) != 0) return Error{std::strerror(errno)};
  QS_ASSIGN_OR_RETURN(const RegularFile archive, open_made_file(zip_path, &written));
  QS_TRY(write_archive(folder / name, archive));
  return name;
}

// Makes the archive, proven, in the backups folder held once for every step
// of the backup, then records its time and copies it out.
Result<std::string> back_up(const std::string& db_path,
                            const std::optional<std::string>& external_folder) {
  QS_ASSIGN_OR_RETURN(const HeldFolder folder, hold_backups_folder(db_path));
  remove_leftover_files(folder.path);
  QS_ASSIGN_OR_RETURN(std::string name, save_archive(db_path, folder.path, true));
  record_backup_time(db_path);
  // The shop has a backup again.
  settle_backup_notice(db_path, kNoticeRefused);
  settle_backup_notice(db_path, kNoticeFailed);
  copy_and_tell(db_path, folder.path / name, external_folder);
  return name;
}

}  // namespace

std::unique_lock<std::mutex> take_backup_turn() {
  static std::mutex turn;
  return std::unique_lock<std::mutex>(turn);
}

Result<std::string> save_archive_holding_turn(const std::string& db_path, const fs::path& folder) {
  return save_archive(db_path, folder, false);
}

Result<std::string> backup_now(const std::string& db_path,
                               const std::optional<std::string>& external_folder) {
  auto turn = take_backup_turn();
  auto saved = back_up(db_path, external_folder);
  if (!saved.ok()) return with_disk_full_text(saved.error(), kBackupDiskFullText).error();
  return saved;
}

}  // namespace qs::backup
