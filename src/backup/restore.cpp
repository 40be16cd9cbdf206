#include "backup/restore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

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
#include "core/live_database_file.h"
#include "db/database.h"
#include "db/query_value.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMaxSourceBytes = kMaxEntryBytes + kSealOverhead;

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

Error write_failure(int err) {
  return Error{"Failed to write restored database file: " + write_error_text(err)};
}

bool is_zip(const std::string& source, std::string_view bytes) {
  return fs::path(source).extension() == ".zip" || bytes.substr(0, 4) == "PK\x03\x04";
}

// What a chosen file is, as its first bytes (and its name, for an archive)
// say.
enum class Form { kSealed, kZip, kEmpty, kDatabase, kOther };

Result<Form> form_of(const std::string& source, const RegularFile& file) {
  auto head = read_file_start(file, kDatabaseHeaderBytes);
  if (!head.ok()) return read_failure(head.error());
  if (head->starts_with(kSealMagic)) return Form::kSealed;
  if (is_zip(source, *head)) return Form::kZip;
  if (head->empty()) return Form::kEmpty;
  if (read_database_header(*head)) return Form::kDatabase;
  return Form::kOther;
}

// Makes `path` a new file written by `fill`, and closes it through the
// process's FileSteps (a delayed write error shows there). With `written`,
// what the file is (its device and inode) is kept there.
Status write_new_file(const std::string& path, const std::function<Status(int fd)>& fill,
                      struct stat* written = nullptr) {
  int fd = -1;
  if (const int err = create_new_file(path, fd); err != 0) return write_failure(err);
  Status filled = fill(fd);
  if (filled.ok() && written != nullptr && ::fstat(fd, written) != 0) filled = write_failure(errno);
  const int closed = file_steps().close(fd);
  if (filled.ok() && closed != 0) return write_failure(closed);
  return filled;
}

// Copies the whole of `file` to `path`, made new, a piece at a time;
// `too_large` past `most_bytes`.
Status copy_to_new_file(const RegularFile& file, const std::string& path, uint64_t most_bytes,
                        const Error& too_large) {
  return write_new_file(path, [&](int fd) -> Status {
    const int err = copy_whole_file(file, fd, most_bytes);
    if (err == EFBIG) return too_large;
    if (err != 0) return write_failure(err);
    return Status::Ok();
  });
}

Error unreadable_log(const std::string& cause) {
  return Error{std::string(kUnreadableLogPrefix) + cause};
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
// file's bytes become the copy, the -wal's go beside the copy, and SQLite
// brings them into the copy, which then keeps no log. The chosen file is
// not looked up again, so what was read of it is what is restored, and
// nothing is made or changed beside it. A -wal that cannot be opened or
// read, holds more than 4 GiB or that SQLite cannot bring in is refused
// with kUnreadableLogPrefix: the copy without it could lack the database's
// latest commits; so is the live database's own -wal (`db_path`'s), which
// is never opened with a plain file call.
Status copy_with_its_log(const std::string& source, const RegularFile& file,
                         const std::string& temp_path, const std::string& db_path) {
  QS_TRY(copy_to_new_file(file, temp_path, kMaxEntryBytes, Error{kUnpackTooLargeText}));
  auto log = open_regular_file(source + "-wal", db_path);
  if (!log.ok()) return unreadable_log(log.error().text);
  if (!*log) return Status::Ok();
  const Error too_large = unreadable_log("it holds more than 4 GiB");
  if ((*log)->size > kMaxEntryBytes) return too_large;
  QS_TRY(copy_to_new_file(**log, temp_path + "-wal", kMaxEntryBytes, too_large));
  auto copy = open_made_database(temp_path);
  if (!copy.ok()) return unreadable_log(copy.error().text);
  const Status folded = use_rollback_journal(*copy);
  if (!folded.ok()) return unreadable_log(folded.error().text);
  return Status::Ok();
}

// The content of a sealed file, opened into `opened` (which is `written`),
// unpacked like a file chosen as it is: an archive or a database.
Status unpack_opened(const std::string& source, const fs::path& opened, const struct stat& written,
                     const std::string& temp_path) {
  QS_ASSIGN_OR_RETURN(const RegularFile plain, open_made_file(opened, &written));
  QS_ASSIGN_OR_RETURN(const Form form, form_of(source, plain));
  if (form == Form::kZip) return unzip_entry_to_file(plain, "laundry.db", temp_path);
  // A sealed database keeps no log beside it.
  if (form == Form::kDatabase || form == Form::kEmpty) {
    return copy_to_new_file(plain, temp_path, kMaxEntryBytes, Error{kUnpackTooLargeText});
  }
  return Error{kNotBackupText};
}

// Whether the first piece opened of a sealed file begins as the content of
// every sealed backup does: a ZIP archive (an entry, or the end of an empty
// one) or a SQLite database. The seal's one tag, at its end, is what proves
// a file; but under another machine's key the first bytes open to noise, so
// such a file is refused after its first piece instead of after reading
// all of it (a 1 GiB file took about 3 s). A piece too short to tell is
// left to the tag.
bool opens_as_backup(std::string_view first) {
  if (first.size() < kDatabaseMagic.size()) return true;
  return first.starts_with("PK\x03\x04") || first.starts_with("PK\x05\x06") ||
         first.starts_with(kDatabaseMagic);
}

// A sealed file is opened twice: once to check that it opens under this
// machine's key, keeping nothing (and stopping at the first piece when it
// does not open as a backup), then into a temporary file beside
// `temp_path`, whose content is then unpacked like a file chosen as it is.
// A file sealed elsewhere, or altered, leaves nothing on the disk, and no
// more than a piece of it is ever in memory.
Status unpack_sealed(const std::string& source, const RegularFile& file,
                     const std::string& temp_path) {
  bool first = true;
  QS_TRY(open_sealed_file(file, [&first](std::string_view piece) -> Status {
    if (std::exchange(first, false) && !opens_as_backup(piece)) return Error{kAuthErrorText};
    return Status::Ok();
  }));
  const fs::path temp(temp_path);
  const fs::path opened = temp.parent_path() / (temp.stem().string() + "_opened");
  struct stat written {};
  Status unpacked = write_new_file(
      opened.string(),
      [&](int fd) {
        return open_sealed_file(file, [fd](std::string_view piece) -> Status {
          if (const int err = file_steps().write(fd, piece); err != 0) return write_failure(err);
          return Status::Ok();
        });
      },
      &written);
  if (unpacked.ok()) unpacked = unpack_opened(source, opened, written, temp_path);
  // A plaintext copy of the shop: gone as soon as it is unpacked.
  std::error_code ignored;
  fs::remove(opened, ignored);
  return unpacked;
}

// unpack_backup_to_file for the open file `file` chosen as `source`: judged
// by its size and its first bytes before anything of it is copied, so that a
// file that is not a backup is refused at once, whatever its size. The files
// of `db_path` ("" for none) are never opened beside it.
Status unpack_file(const std::string& source, const RegularFile& file, const std::string& temp_path,
                   const std::string& db_path) {
  if (file.size > kMaxSourceBytes) return read_failure(Error{kFileTooLargeText});
  QS_ASSIGN_OR_RETURN(const Form form, form_of(source, file));
  switch (form) {
    case Form::kSealed:
      return unpack_sealed(source, file, temp_path);
    case Form::kZip:
      return unzip_entry_to_file(file, "laundry.db", temp_path);
    case Form::kDatabase:
      return copy_with_its_log(source, file, temp_path, db_path);
    case Form::kEmpty:
      return create_empty_file(temp_path);
    case Form::kOther:
      break;
  }
  return Error{kNotBackupText};
}

// The file a restore reads, found by its one look-up (find_file), before
// anything of the restore is made (the backups folder, its copies): that
// look-up alone finds it missing. The live database and its side files are
// known by their device and inode and never opened here (a plain
// descriptor of one would drop SQLite's locks on it when it closes); any
// other file is opened through what the look-up found, and read through
// that open.
struct Source {
  std::string path;
  std::optional<std::string> live_file;  // live_database_file_of what was found
  RegularFile file;                      // open unless live_file
};

// Opens `path` as a restore's source; fails with `missing_text` when
// nothing stands there.
Result<Source> open_source(const std::string& db_path, const std::string& path,
                           const char* missing_text) {
  FoundFile found;
  if (const int err = find_file(AT_FDCWD, path, true, found); err != 0) {
    if (err == ENOENT || err == ENOTDIR) return Error{missing_text};
    return read_failure(Error{std::strerror(err)});
  }
  Source source{path, live_database_file_of(found.st, db_path), {}};
  if (source.live_file) return source;
  if (const int err = open_found_file(found, source.file); err != 0) {
    return read_failure(Error{err == ENXIO ? "Not a regular file" : std::strerror(err)});
  }
  return source;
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
  // The live database is read by the program's own name of it, through
  // SQLite, whatever has been done to the chosen name since it was found.
  QS_TRY(live_file ? copy_through_sqlite(db_path, temp.string())
                   : unpack_file(source.path, source.file, temp.string(), db_path));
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
  auto file = open_regular_file(source);
  if (!file.ok()) return read_failure(file.error());
  if (!*file) return read_failure(Error{std::strerror(ENOENT)});
  return unpack_file(source, **file, temp_path, "");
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
