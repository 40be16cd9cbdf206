// Restores: the live database is replaced by the database inside a backup
// archive of the backups folder, or inside any file the user picked (a
// sealed archive, a plain ZIP archive, or a bare database file, sealed or
// not).
//
// Nothing is replaced until the chosen content has become a whole, current
// shop database: it is judged by its first bytes and unpacked a piece at a
// time (unpack_backup_to_file; a plain database file is read through
// SQLite, with its -wal), is sound, holds the shop's tables and none of another
// program's objects, and has been brought to today's schema on the copy
// (restored_copy.h); then its rows have gone, table by table, into a
// database the program built itself, under the program's own constraints,
// with the derived tables counted again (rebuilt_database.h). Then the live
// database is backed up as a normal archive (a failure there aborts) and the
// rebuilt database replaces it in one transaction of SQLite's online backup
// (so it is replaced whole or not at all). The live database is only ever
// opened through SQLite. Temporary files are deleted on every path, and
// those a killed restore or backup left go first (leftover_files.h). A
// restore that met a full disk answers kRestoreDiskFullText (full_disk.h).
//
// Thread safety: any thread; runs in the process's backup turn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "backup/restored_copy.h"
#include "core/result.h"

namespace qs::backup {

inline constexpr const char* kBackupMissingText = "Backup file does not exist";
inline constexpr const char* kSelectedMissingText = "Selected backup file does not exist";

// The steps of a restore, in their order: the chosen file unpacked, the
// copy checked and brought up to date, its rows rebuilt into the program's
// own database, the live database saved as an archive, and replaced.
enum class RestoreStage { kUnpacked, kChecked, kRebuilt, kLiveSaved, kReplaced };

// Told of each step a restore has finished, on the restoring thread; the
// default does nothing. Tests stop a restore at each step with it.
class RestoreWatcher {
 public:
  virtual ~RestoreWatcher() = default;
  virtual void reached(RestoreStage stage);
};

// Puts `watcher` in place for the scope's life; only tests do, while no
// restore runs.
class ScopedRestoreWatcher {
 public:
  explicit ScopedRestoreWatcher(RestoreWatcher& watcher);
  ~ScopedRestoreWatcher();
  ScopedRestoreWatcher(const ScopedRestoreWatcher&) = delete;
  ScopedRestoreWatcher& operator=(const ScopedRestoreWatcher&) = delete;

 private:
  RestoreWatcher* previous_;
};

// Restores the named archive of the backups folder. Fails with
// kBackupMissingText for a name that is not plain or a missing file, else
// with the text of the step that refused it.
Status restore_backup(const std::string& db_path, std::string_view filename);

// The refusal of a hard link to the live database chosen for a restore.
inline constexpr const char* kLiveDatabaseLinkText =
    "The chosen file is the shop's live database under another name (a hard link), which cannot "
    "be read safely while the program runs. Choose a backup_....zip file from the backups "
    "folder, or a copy of laundry.db. Nothing was restored.";

// The refusal of a plain database whose log beside it (its -wal file) cannot
// be opened, read, or holds more than 4 GiB: the database without it may lack
// its latest commits. The cause follows.
inline constexpr const char* kUnreadableLogPrefix =
    "The log file beside the chosen database (its name ending in -wal) may hold the database's "
    "latest changes but cannot be read, so nothing was restored. Copy the database together "
    "with its -wal file again, or choose a backup_....zip file from the backups folder. Cause: ";

// Restores from any file. Fails with kSelectedMissingText for a missing
// file (before the backups folder is made), kNotBackupText for a side file
// of the live database (its -wal, -shm or journal), kLiveDatabaseLinkText
// for a hard link to the live database, else with the text of the step
// that refused it. The live database itself (by its own name or a symbolic
// link) is read through SQLite.
Status restore_from_file_path(const std::string& db_path, const std::string& file_path);

// Restores that have replaced the live database in this process so far.
// It moves on as soon as a restore's content is in place, and nothing else
// moves it: the LAN server's sessions remember it, so that a restore ends
// every session opened before it. A process serves one shop.
uint64_t restores_done();

// Writes the database that the file `source` (at most 4 GiB) holds to
// `temp_path`, judging the file first by its size and its first bytes, so
// that a file that is not a backup is refused (kNotBackupText) before any of
// it is copied, whatever its size. A sealed file is opened under the
// machine key into a temporary file beside `temp_path` (checked whole before
// any of it is kept), then judged the same way; the entry "laundry.db" of a
// ZIP archive (a ".zip" name or a ZIP signature) is unpacked; a plain
// database file (a SQLite header SQLite takes) is copied with the commits of
// its -wal brought in (kUnreadableLogPrefix when that log cannot be used);
// an empty file gives an empty database. Every file is read a piece at a
// time: memory does not grow with its size. `temp_path` must name nothing
// yet: the copy is made as a new file, never through what stands at that
// name.
Status unpack_backup_to_file(const std::string& source, const std::string& temp_path);

}  // namespace qs::backup
