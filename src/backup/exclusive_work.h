// The process-wide turn for backups and restores: holding it, no other
// backup or restore of this process runs.
//
// Thread safety: any thread; the lock is not recursive.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "core/result.h"

namespace qs::backup {

std::unique_lock<std::mutex> take_backup_turn();

// backup_now's archive, for a caller that already holds the turn (restore
// saves the live database before replacing it), without backup_now's check
// that it would restore: the live database is kept as it stands, whatever it
// holds, before a restore replaces it. Writes nothing into the live
// database: a restore that is refused after this leaves it as it was.
// The archive is made in `folder`, the backups folder as the caller holds it
// (hold_backups_folder, backup_paths.h). Returns the archive's name, or
// backup_now's errors.
Result<std::string> save_archive_holding_turn(const std::string& db_path,
                                              const std::filesystem::path& folder);

}  // namespace qs::backup
