// Copies of the shop that an operation leaves in the backups folder while it
// runs: the plain database copy of a backup ("temp_backup_<stamp>_<pid>.db"),
// the unpacked and rebuilt databases of a restore ("temp_restore*"), and
// files still being written ("<name>.<pid>.<random>.part"). Each operation
// deletes its own; a process killed during one leaves them behind, in the
// clear, and they go here: at every start and before every backup and
// restore. At every start the database folder loses the temporaries of
// killed whole-file writes too, and nothing else.
//
// Thread safety: call in the process's backup turn (exclusive_work.h), or at
// the start before any backup can run.
#pragma once

#include <filesystem>

namespace qs::backup {

// The prefix of every temporary file of a backup.
inline constexpr const char* kTempBackupPrefix = "temp_backup_";
// The prefix of every temporary file of a restore.
inline constexpr const char* kTempRestorePrefix = "temp_restore";

// Deletes from `folder` every restore temporary, every ".part" file and
// every backup copy whose process is no longer running (a live process's
// copy is its own business), with their SQLite side files. Failures are
// ignored: the next call tries again.
void remove_leftover_files(const std::filesystem::path& folder);

// Deletes from `folder` only what whole-file writes killed halfway left
// there (core/durable_file.h's temporaries of ended processes): for a folder
// that holds more than these copies, the database folder above all.
void remove_killed_writes(const std::filesystem::path& folder);

}  // namespace qs::backup
