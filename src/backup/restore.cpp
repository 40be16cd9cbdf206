#include "backup/restore.h"

#include <atomic>
#include <filesystem>
#include <optional>

#include "backup/backup_archive.h"
#include "backup/backup_paths.h"
#include "backup/exclusive_work.h"
#include "backup/full_disk.h"
#include "backup/leftover_files.h"
#include "backup/online_copy.h"
#include "backup/rebuilt_database.h"
#include "backup/restored_copy.h"
#include "backup/sealed_payload.h"
#include "backup/temp_file.h"
#include "core/durable_file.h"
#include "db/database.h"
#include "db/query_value.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMaxSourceBytes = kMaxEntryBytes + kSealOverhead;
constexpr std::string_view kDatabaseMagic{"SQLite format 3\0", 16};

RestoreWatcher& default_watcher() {
  static RestoreWatcher watcher;
  return watcher;
}

RestoreWatcher* current_watcher = &default_watcher();

void reached(RestoreStage stage) { current_watcher->reached(stage); }

std::atomic<uint64_t> restores{0};

// Why the chosen file could not be opened or read, in the restore's words.
Error read_failure(const Error& error) {
  if (error.text == kFileTooLargeText) {
    return Error{"The backup file is larger than 4 GiB and was not read. Nothing was restored."};
  }
  return Error{"Failed to read backup file: " + error.text};
}

bool is_zip(const std::string& source, std::string_view bytes) {
  return fs::path(source).extension() == ".zip" || bytes.substr(0, 4) == "PK\x03\x04";
}

Status write_bare_database(const std::string& temp_path, std::string_view bytes) {
  if (const int err = write_file_durably(temp_path, bytes); err != 0) {
    return Error{"Failed to write restored database file: " + write_error_text(err)};
  }
  return Status::Ok();
}

// The live database is read as SQLite reads it: with the commits that its
// -wal holds and that its main file does not have yet, under SQLite's locks.
// Opened for reading only, so the file and its -wal stay as they are.
Status copy_through_sqlite(const std::string& source, const std::string& temp_path) {
  QS_ASSIGN_OR_RETURN(auto from, db::Connection::open_read_only(source));
  // The online copy writes pages as they are; the copy's text must be read
  // in the program's own encoding, so another one is left to the checks.
  QS_ASSIGN_OR_RETURN(const std::string encoding, db::query_text(from, "PRAGMA encoding"));
  if (encoding != "UTF-8") return Error{"The chosen file's text is not stored as UTF-8."};
  QS_TRY(create_empty_file(temp_path));
  QS_ASSIGN_OR_RETURN(auto to, open_made_database(temp_path));
  QS_TRY(copy_database(from, to));
  return use_rollback_journal(to);
}

// A plain database file is taken with the commits that its -wal beside it
// holds and that its main file does not have yet, as SQLite reads it: the
// bytes read of the file become the copy, the -wal's go beside the copy,
// and SQLite brings them into the copy, which then keeps no log. The chosen
// file is not looked up again, so what was read of it is what is restored,
// and nothing is made or changed beside it. Where SQLite cannot read the
// pair (or there is no -wal), the file's bytes stand as they are, to be
// checked with their own text.
Status copy_with_its_log(const std::string& source, std::string_view bytes,
                         const std::string& temp_path) {
  QS_TRY(write_bare_database(temp_path, bytes));
  auto log = open_regular_file(source + "-wal");
  if (!log.ok() || !*log) return Status::Ok();
  auto log_bytes = read_whole_file(**log, kMaxSourceBytes);
  if (!log_bytes.ok() || log_bytes->empty()) return Status::Ok();
  const std::string log_path = temp_path + "-wal";
  QS_TRY(write_bare_database(log_path, *log_bytes));
  {
    auto copy = open_made_database(temp_path);
    if (copy.ok() && use_rollback_journal(*copy).ok()) return Status::Ok();
  }
  for (const char* side : {"-wal", "-shm"}) {
    std::error_code ignored;
    fs::remove(temp_path + side, ignored);
  }
  return write_bare_database(temp_path, bytes);
}

// Which of the live database's files `path` is: "" for the database itself,
// its side file's suffix, or nothing for any other file.
std::optional<std::string> live_file_suffix(const std::string& path, const std::string& db_path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::error_code ec;
    if (fs::equivalent(path, db_path + suffix, ec) && !ec) return std::string(suffix);
  }
  return std::nullopt;
}

// The file a restore reads. The live database and its side files are known
// by their name alone: a plain descriptor of one would drop SQLite's locks
// on it when it closes. Any other file is opened once, before anything of
// the restore is made (the backups folder, its copies); that open alone
// finds it missing, and the restore reads through it.
struct Source {
  std::string path;
  std::optional<std::string> live_file;  // live_file_suffix(path)
  RegularFile file;                      // open unless live_file
};

// Opens `path` as a restore's source; fails with `missing_text` when
// nothing stands there.
Result<Source> open_source(const std::string& db_path, const std::string& path,
                           const char* missing_text) {
  Source source{path, live_file_suffix(path, db_path), {}};
  if (source.live_file) return source;
  auto file = open_regular_file(path);
  if (!file.ok()) return read_failure(file.error());
  if (!*file) return Error{missing_text};
  source.file = std::move(**file);
  return source;
}

// unpack_backup_to_file for `read`, the bytes of `source` read whole.
Status unpack_read_bytes(const std::string& source, const Result<std::string>& read,
                         const std::string& temp_path) {
  if (!read.ok()) return read_failure(read.error());
  const std::string& bytes = *read;
  QS_ASSIGN_OR_RETURN(const std::string opened, decrypt_bytes(bytes));
  if (is_zip(source, opened)) return unzip_entry_to_file(opened, "laundry.db", temp_path);
  // A plain database file (not sealed: decrypting left it as it was) may
  // have its latest commits in its -wal.
  if (opened.size() == bytes.size() && opened.starts_with(kDatabaseMagic)) {
    return copy_with_its_log(source, opened, temp_path);
  }
  return write_bare_database(temp_path, opened);
}

// True when `a` and `b` are one folder entry once their links are resolved.
// A hard link is another entry of the same file: SQLite finds the live
// database's -wal and -shm by the name it is given, so under another name
// it reads the file without its log and fails.
bool same_entry(const std::string& a, const std::string& b) {
  std::error_code ec_a;
  std::error_code ec_b;
  const fs::path resolved_a = fs::weakly_canonical(a, ec_a);
  const fs::path resolved_b = fs::weakly_canonical(b, ec_b);
  return !ec_a && !ec_b && resolved_a == resolved_b;
}

// The rebuilt database becomes the live one. It is opened for reading only,
// so that a file gone missing is an error and never an empty database
// copied over the shop. The online copy into a live database in WAL needs
// equal page sizes; the rebuilt file is in the rollback journal, where its
// page size can still change.
Status replace_live_database(const std::string& db_path, const fs::path& rebuilt) {
  QS_ASSIGN_OR_RETURN(auto live, db::Connection::open(db_path));
  QS_ASSIGN_OR_RETURN(const int64_t live_page, db::query_int(live, "PRAGMA page_size"));
  {
    QS_ASSIGN_OR_RETURN(auto content, open_made_database(rebuilt, Access::kReadOnly));
    QS_ASSIGN_OR_RETURN(const int64_t page, db::query_int(content, "PRAGMA page_size"));
    if (page != live_page) {
      QS_ASSIGN_OR_RETURN(auto resized, open_made_database(rebuilt));
      QS_TRY(db::execute_sql(resized, "PRAGMA page_size = " + std::to_string(live_page)));
      QS_TRY(db::execute_sql(resized, "VACUUM"));
    }
  }
  QS_ASSIGN_OR_RETURN(auto content, open_made_database(rebuilt, Access::kReadOnly));
  // The copy replaces every table at once; its rows were checked as it was
  // built.
  (void)db::execute_sql(live, "PRAGMA foreign_keys = OFF;");
  const Status copied = copy_database(content, live);
  (void)db::execute_sql(live, "PRAGMA foreign_keys = ON;");
  return copied;
}

// The name of the database built from the unpacked copy `temp`.
std::string rebuilt_name(std::string_view temp) {
  return std::string(fs::path(temp).stem().string()) + "_rebuilt.db";
}

// The live database is opened only once the rebuilt copy is whole and
// current (and then first to be saved as an archive): every refusal before
// that leaves it byte for byte as it was. The copies are made in a scratch
// folder of the restore's own, and the unpacked one is deleted as soon as
// the rebuilt one holds its rows.
// Every step reaches the backups folder through the one open of it.
Status restore_from(const std::string& db_path, const Source& source, std::string_view temp_name) {
  QS_ASSIGN_OR_RETURN(const HeldFolder folder, hold_backups_folder(db_path));
  remove_leftover_files(folder.path);
  QS_ASSIGN_OR_RETURN(const ScratchFolder scratch, make_scratch_folder(folder.path));
  const fs::path temp = scratch.path_of(temp_name);
  const fs::path rebuilt = scratch.path_of(rebuilt_name(temp_name));
  const std::optional<std::string>& live_file = source.live_file;
  if (live_file && !live_file->empty()) return Error{kNotBackupText};
  if (live_file && !same_entry(source.path, db_path)) return Error{kLiveDatabaseLinkText};
  QS_TRY(live_file ? copy_through_sqlite(source.path, temp.string())
                   : unpack_read_bytes(source.path, read_whole_file(source.file, kMaxSourceBytes),
                                       temp.string()));
  reached(RestoreStage::kUnpacked);
  QS_TRY(prepare_restored_copy(temp));
  reached(RestoreStage::kChecked);
  QS_TRY(create_empty_file(rebuilt));
  QS_TRY(rebuild_restored_database(temp, rebuilt));
  remove_database(scratch, temp_name);
  reached(RestoreStage::kRebuilt);
  auto saved = save_archive_holding_turn(db_path, folder.path);
  if (!saved.ok()) {
    return Error{"The current database could not be backed up, so nothing was restored: " +
                 saved.error().text};
  }
  reached(RestoreStage::kLiveSaved);
  QS_TRY(replace_live_database(db_path, rebuilt));
  ++restores;
  reached(RestoreStage::kReplaced);
  return Status::Ok();
}

}  // namespace

uint64_t restores_done() { return restores; }

void RestoreWatcher::reached(RestoreStage) {}

ScopedRestoreWatcher::ScopedRestoreWatcher(RestoreWatcher& watcher) : previous_(current_watcher) {
  current_watcher = &watcher;
}

ScopedRestoreWatcher::~ScopedRestoreWatcher() { current_watcher = previous_; }

Status unpack_backup_to_file(const std::string& source, const std::string& temp_path) {
  return unpack_read_bytes(source, read_whole_file(source, kMaxSourceBytes), temp_path);
}

Status restore_backup(const std::string& db_path, std::string_view filename) {
  auto turn = take_backup_turn();
  const auto path = backup_file_path(db_path, filename);
  if (!path) return Error{kBackupMissingText};
  QS_ASSIGN_OR_RETURN(const Source source,
                      open_source(db_path, path->string(), kBackupMissingText));
  return with_disk_full_text(restore_from(db_path, source, "temp_restore.db"),
                             kRestoreDiskFullText);
}

Status restore_from_file_path(const std::string& db_path, const std::string& file_path) {
  auto turn = take_backup_turn();
  // A missing file is refused before the backups folder is made.
  QS_ASSIGN_OR_RETURN(const Source source, open_source(db_path, file_path, kSelectedMissingText));
  return with_disk_full_text(restore_from(db_path, source, "temp_restore_external.db"),
                             kRestoreDiskFullText);
}

}  // namespace qs::backup
