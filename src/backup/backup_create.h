// backup_now: the one backup creator, reached from the page, client
// terminals, the scheduler and the tray. It copies the live database into a
// temporary file in the backups folder, packs it as the single entry
// "laundry.db" of a ZIP archive, seals the archive (sealed_payload.h) and
// writes it as "backup_" + local stamp "%Y%m%d_%H%M%S" + ".zip".
//
// Thread safety: any thread. Backups and restores of this process run one at
// a time (a later one waits for the running one), and no two backups share
// a name: when the stamp's name is taken, the stamp moves on a second.
#pragma once

#include <optional>
#include <string>

#include "core/result.h"

namespace qs::backup {

// The start of the answer of a backup that was not made because its restore
// would be refused; the restore's cause follows, naming the table, the
// column and the row.
inline constexpr const char* kBackupRefusedPrefix =
    "Nothing was backed up: a restore of this backup would be refused. Cause: ";

// Makes a backup of the database at `db_path` and returns the archive's
// file name without folder. The archived copy is checked by the restore's
// own steps (restored_copy.h, rebuilt_database.h), run on a twin of it,
// byte for byte, while it is packed: a backup is made only where its
// restore would be accepted.
// `last_backup_at` is then set to the current UTC time (a failure there is
// ignored), and the notices of backups refused or failed are settled
// (backup_notices.h). When `external_folder` is not blank, the archive is
// copied there under the same name; a copy not made (no such folder, a file
// in its place, a full disk, any other failure) is kept as a notice saying
// why, and a copy made settles that notice. Either way the backup stands
// and its name is answered.
//
// Errors: kBackupRefusedPrefix + the restore's cause ("table "expenses",
// column "expense_date": … (the row with id 3)", or that the shop has no
// active administrator) where a restore would refuse it, and no archive is
// written; the operating system's text for the backups folder; SQLite's text
// for the copy; "Large file option has not been set" above 4 GiB; libzip's
// text; "Encryption failure: ..."; "Failed to save encrypted backup file: "
// + the operating system's text; kBackupDiskFullText (full_disk.h) in place
// of any of these when the disk had no room. The temporary copy is deleted on
// every path, and a failed write leaves no partial archive; copies and
// ".part" files that killed operations left go first (leftover_files.h).
Result<std::string> backup_now(const std::string& db_path,
                               const std::optional<std::string>& external_folder);

}  // namespace qs::backup
