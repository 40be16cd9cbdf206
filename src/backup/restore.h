// Restores: the live database is replaced by the database inside a backup
// archive of the backups folder, or inside any file the user picked (a
// sealed archive, a plain ZIP archive, or a bare database file, sealed or
// not).
//
// Nothing is replaced until the chosen content has become a whole, current
// shop database (restored_copy.h): it unpacks, is sound, holds the shop's
// tables and none of another program's objects, and has been brought to
// today's schema on the copy. Then the live database is backed up as a
// normal archive (a failure there aborts) and the copy replaces it in one
// transaction of SQLite's online backup (so it is replaced whole or not at
// all). Temporary files are deleted on every path.
//
// Thread safety: any thread; runs in the process's backup turn.
#pragma once

#include <string>
#include <string_view>

#include "backup/restored_copy.h"
#include "core/result.h"

namespace qs::backup {

inline constexpr const char* kBackupMissingText = "Backup file does not exist";
inline constexpr const char* kSelectedMissingText = "Selected backup file does not exist";

// Restores the named archive of the backups folder. Fails with
// kBackupMissingText for a name that is not plain or a missing file, else
// with the text of the step that refused it.
Status restore_backup(const std::string& db_path, std::string_view filename);

// Restores from any file. Fails with kSelectedMissingText for a missing
// file, else with the text of the step that refused it.
Status restore_from_file_path(const std::string& db_path, const std::string& file_path);

// Reads `source` (at most 4 GiB), opens it when sealed, and writes the
// database it holds to `temp_path`: the entry "laundry.db" of a ZIP archive
// (a ".zip" name or a ZIP signature), else the bytes themselves.
Status unpack_backup_to_file(const std::string& source, const std::string& temp_path);

}  // namespace qs::backup
